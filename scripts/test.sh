#!/usr/bin/env bash
# Builds everything and runs every test (the Qt tests on the offscreen platform).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release
cmake --build --preset release -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --preset release
