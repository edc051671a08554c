#!/usr/bin/env bash
# Runs one fuzzer for a given time: scripts/fuzz.sh NAME SECONDS [libFuzzer options...]
#   NAME: t_pattern, mnist_loader, text_number or network_file
# Builds the harnesses with clang (build/fuzz) when needed. The committed corpus
# fuzz/corpus/NAME is read and never written; what the run finds is kept in
# build/fuzz/corpus/NAME and, for an input that breaks a rule or crashes, in
# build/fuzz/artifacts/ (the script then ends with the fuzzer's error status).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ $# -lt 2 ]; then
  echo "usage: $0 NAME SECONDS [libFuzzer options...]   (NAME: t_pattern, mnist_loader, text_number, network_file)" >&2
  exit 2
fi
name=$1
seconds=$2
shift 2
case "$name" in
  t_pattern) limits=(-max_len=8192 -dict="$root/fuzz/t_pattern.dict") ;;
  # A complete load reads 55 MB; the state and the hidden-value cache take 160 MB.
  mnist_loader) limits=(-max_len=4096 -timeout=120 -rss_limit_mb=4096) ;;
  text_number) limits=(-max_len=64 -dict="$root/fuzz/text_number.dict") ;;
  network_file) limits=(-max_len=16384 -dict="$root/fuzz/network_file.dict") ;;
  *) echo "unknown fuzzer '$name' (t_pattern, mnist_loader, text_number, network_file)" >&2; exit 2 ;;
esac

build="$root/build/fuzz"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# Fuzzers started side by side share the build folder: one build at a time,
# since each also writes the build's description anew.
flock "$build/.build-lock" cmake --build "$build" --target "fuzz_$name" >/dev/null

work="$build/corpus/$name"
artifacts="$build/artifacts"
mkdir -p "$work" "$artifacts"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The harness works in a private folder of its own, so every path given here is absolute.
exec "$build/fuzz_$name" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$artifacts/$name-" "$@" "$work" "$root/fuzz/corpus/$name"
