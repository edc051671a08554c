#!/usr/bin/env bash
# scripts/check-layout.sh on planted includes, in a project folder of its own (a
# copy of the script beside a few one-line files): every include up a layer or
# across to a sibling is refused by name, and every include down is let through.
set -euo pipefail
script=$(cd "$(dirname "$0")/../scripts" && pwd)/check-layout.sh
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
mkdir -p "$work/scripts"
cp "$script" "$work/scripts/"
failed=0

# check FILE INCLUDED EXPECTED: plants `#include "INCLUDED"` (or <INCLUDED> for a
# Qt header) in FILE and runs the check on it; EXPECTED is pass or fail.
check() {
  local file=$1 included=$2 expected=$3 status=0
  mkdir -p "$work/$(dirname "$file")"
  if [[ $included == Q* ]]; then echo "#include <$included>" > "$work/$file"; else echo "#include \"$included\"" > "$work/$file"; fi
  bash "$work/scripts/check-layout.sh" "$file" > "$work/out" 2>&1 || status=$?
  local got=pass
  [ "$status" -eq 0 ] || got=fail
  if [ "$got" = fail ] && ! grep -qF "$file" "$work/out"; then got="fail without naming $file"; fi
  if [ "$got" = "$expected" ]; then
    echo "ok: $file including $included: $expected"
  else
    echo "FAILED: $file including $included: expected $expected, got $got:" >&2
    cat "$work/out" >&2
    failed=1
  fi
  rm -f "$work/$file"
}

# One program into another: each of the three includes neither of the others.
check app/qt/planted.cpp app/runner/options.h fail
check app/qt/planted.h app/export/c_export.h fail
check app/runner/planted.cpp app/qt/tform1.h fail
check app/runner/planted.cpp app/export/c_export.h fail
check app/export/planted.cpp app/runner/experiment.h fail
check app/export/planted.cpp app/qt/runs_page.h fail
# Up a layer: the record from a program, the run behind Start from the record,
# a stage from the application.
check app/record/planted.cpp app/runner/options.h fail
check app/record/planted.h app/qt/tform1.h fail
check app/planted.cpp app/record/report.h fail
check net/planted.cpp train/training.h fail
check train/planted.cpp evaluate/algorithm_frame.h fail
check app/record/planted.cpp QWidget fail
# Down: the programs on the record and everything beneath it.
check app/qt/planted.cpp app/record/run_result.h pass
check app/runner/planted.cpp app/record/report.h pass
check app/export/planted.cpp app/record/network_file.h pass
check app/export/planted.cpp app/headless_window.h pass
check app/record/planted.cpp app/headless_window.h pass
check app/record/planted.cpp net/w1_formula.h pass
check app/qt/planted.cpp QWidget pass
exit "$failed"
