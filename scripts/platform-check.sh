#!/usr/bin/env bash
# The command-line programs on other platforms: cross-builds quorbel-run,
# quorbel-export and quorbel-tpattern for ARM64 Linux (Debian's
# g++-aarch64-linux-gnu, run under qemu-user) and 64-bit Windows (MinGW-w64, run
# under wine64), checks that the ARM64 code holds no fused multiply-add, and runs
# the golden runs in double and float of tests/golden_run_test.cpp on both,
# against the counts and fingerprints pinned there. It also checks:
#   - on ARM64, that an x87 run is refused (its long double is not x87), as are a
#     network trained in x87 and a long-double export, and that double and float
#     networks saved on Windows load there with the same outputs;
#   - on Windows, --workdir as a Windows path, a T-pattern with CRLF line ends,
#     that the two exports write the same C, and the x87 golden runs, whose
#     sinl and expl come from MinGW-w64 and not glibc: reported, not required.
#
#   scripts/platform-check.sh [--data DIR] [--build DIR]
#
# DIR of --data: a data folder (Mnist/, VMproect/); by default one is made from
# the MNIST files scripts/find-mnist.sh finds. --build: where the two builds go
# (default build/platform). As root, installs the packages it needs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=""
build="$root/build/platform"
while [[ $# -gt 0 ]]; do
    case "$1" in
        --data) data=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        *) echo "usage: $0 [--data DIR] [--build DIR]" >&2; exit 2 ;;
    esac
done
golden() { python3 "$root/scripts/platform/golden_runs.py" "$@"; }
step() { echo "=== platform-check: $1 ($(date +%T))"; }

packages=(cmake make python3 g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64 wine64 binutils-aarch64-linux-gnu)
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" > /dev/null 2>&1 || missing+=("$p"); done
if [[ ${#missing[@]} -gt 0 ]]; then
    if [[ $(id -u) -ne 0 ]]; then
        echo "platform-check: install ${missing[*]} first (apt-get install --no-install-recommends)" >&2
        exit 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
# Debian's wine64 keeps its loader out of PATH.
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)

work=$(mktemp -d)
# A run ends at a second signal (the first is its Stop button).
stop_runs() {
    local pids
    pids=$(jobs -p)
    [[ -z "$pids" ]] && return 0
    kill $pids 2> /dev/null || true
    sleep 0.5
    kill $pids 2> /dev/null || true
    wait 2> /dev/null || true
}
trap 'stop_runs; "$(dirname "$wine64")/wineserver" -k 2> /dev/null; rm -rf -- "$work"' EXIT
export WINEPREFIX="$work/wine" WINEDEBUG=-all
arm() { qemu-aarch64 -L /usr/aarch64-linux-gnu "$@"; }
win() { "$wine64" "$@"; }
# A new Wine prefix is made at the first program; made here, its notes stay out of the log.
"$wine64" wineboot --init > /dev/null 2>&1 || true

step "cross-builds"
jobs=$(nproc)
for target in aarch64-linux-gnu x86_64-w64-mingw32; do
    cmake -S "$root" -B "$build/$target" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORBEL_PROGRAMS_ONLY=ON \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$target.cmake" > "$work/configure-$target.log" ||
        { cat "$work/configure-$target.log"; exit 1; }
    cmake --build "$build/$target" -j"$jobs" > "$work/build-$target.log" || { tail -n 40 "$work/build-$target.log"; exit 1; }
done
a="$build/aarch64-linux-gnu"
w="$build/x86_64-w64-mingw32"

step "no fused multiply-add"
bash "$root/scripts/platform/fused_instructions.sh" "$a" "$w"

step "data folder"
if [[ -z "$data" ]]; then
    # Its T-pattern written by the ARM64 quorbel-tpattern.
    printf '#!/bin/sh\nexec qemu-aarch64 -L /usr/aarch64-linux-gnu %q "$@"\n' "$a/data/quorbel-tpattern" > "$work/tpattern"
    chmod +x "$work/tpattern"
    QUORBEL_TPATTERN="$work/tpattern" bash "$root/scripts/get-mnist.sh" \
        --from "${QUORBEL_MNIST_DIR:-$(bash "$root/scripts/find-mnist.sh")}" "$work/data" > /dev/null
    data="$work/data"
fi
data=$(cd "$data" && pwd)
# The Windows runs read the same images and a T-pattern with CRLF line ends,
# written by the Windows quorbel-tpattern (LF, as on Linux) and then converted.
mkdir -p "$work/windata/VMproect"
ln -s "$data/Mnist" "$work/windata/Mnist"
win "$w/data/quorbel-tpattern.exe" identity -o "$work/windata/VMproect/T-pattern-3.VM"
cmp "$work/windata/VMproect/T-pattern-3.VM" "$data/VMproect/T-pattern-3.VM"
sed -i 's/$/\r/' "$work/windata/VMproect/T-pattern-3.VM"
echo "the ARM64 and Windows quorbel-tpattern write the same table; Windows reads it with CRLF"

# Every golden run of the arithmetics, side by side; each prints its verdict.
failed=0
run_golden() {  # platform runner data-folder arithmetic...
    local platform=$1 folder=$3
    local -n runner=$2
    shift 3
    local args=() pids=() names=()
    for arithmetic in "$@"; do args+=(--arithmetic "$arithmetic"); done
    while read -r name options; do
        # shellcheck disable=SC2086
        "${runner[@]}" --workdir "$folder" --seed 1 --no-pause $options --json \
            > "$work/$platform-$name.json" 2> "$work/$platform-$name.log" &
        pids+=($!)
        names+=("$name")
    done < <(golden list "${args[@]}")
    for i in "${!pids[@]}"; do wait "${pids[$i]}" || true; done
    local status=0
    for name in "${names[@]}"; do
        golden check "$name" "$work/$platform-$name.json" > "$work/verdict" || status=1
        sed "s/^/$platform: /" "$work/verdict"
    done
    return $status
}

step "ARM64 golden runs (qemu-user)"
arm_run=(qemu-aarch64 -L /usr/aarch64-linux-gnu "$a/app/runner/quorbel-run")
run_golden arm64 arm_run "$data" double float || failed=1

step "Windows golden runs (wine64)"
win_run=("$wine64" "$w/app/runner/quorbel-run.exe")
# The data folder as Windows names it: wine's Z: drive is the Linux root.
run_golden windows win_run "Z:${work//\//\\}\\windata" double float || failed=1
echo "Windows x87 (MinGW-w64's sinl and expl), measured against Linux's glibc:"
run_golden windows-x87 win_run "$work/windata" x87 || echo "(x87 on Windows is not bit-identical to Linux)"

step "x87 on ARM64 is refused"
status=0
arm "$a/app/runner/quorbel-run" --workdir "$data" --P 1 --epochs 1 2> "$work/refused.txt" || status=$?
cat "$work/refused.txt"
[[ $status -eq 2 ]] && grep -q "x87 arithmetic is not in this build.*double or float" "$work/refused.txt" || failed=1

step "network files across platforms"
for arithmetic in x87 double float; do
    win "$w/app/runner/quorbel-run.exe" --workdir "$work/windata" --seed 1 --no-pause --P 3 --epochs 1 \
        --algorithms 3 --arithmetic $arithmetic --save-network "$work/win-$arithmetic.json" --json \
        > "$work/trained-$arithmetic.json" 2> /dev/null
done
status=0
arm "$a/app/runner/quorbel-run" --workdir "$data" --load-network "$work/win-x87.json" 2> "$work/refused.txt" > /dev/null ||
    status=$?
cat "$work/refused.txt" | tail -n 1
[[ $status -eq 1 ]] && grep -q "it was trained in x87, and the x87 arithmetic is not in this build" "$work/refused.txt" || failed=1
status=0
arm "$a/app/export/quorbel-export" "$work/win-x87.json" --out "$work/export-x87" 2> "$work/refused.txt" || status=$?
cat "$work/refused.txt"
[[ $status -eq 1 && ! -e "$work/export-x87" ]] && grep -q "it was trained in x87, and the x87 arithmetic" "$work/refused.txt" ||
    failed=1
# Nor is a long-double export of any network: its literals are the x87 format's.
status=0
arm "$a/app/export/quorbel-export" "$work/win-double.json" --out "$work/export-long" --real long-double \
    2> "$work/refused.txt" || status=$?
cat "$work/refused.txt"
[[ $status -eq 1 && ! -e "$work/export-long" ]] && grep -q -- "--real long-double needs the x87 arithmetic" "$work/refused.txt" ||
    failed=1
for arithmetic in double float; do
    arm "$a/app/runner/quorbel-run" --workdir "$data" --no-pause --algorithms 3 \
        --load-network "$work/win-$arithmetic.json" --json > "$work/loaded-$arithmetic.json" 2> /dev/null
    python3 - "$work/trained-$arithmetic.json" "$work/loaded-$arithmetic.json" "$arithmetic" <<'PY' || failed=1
import json, sys
trained, loaded = (json.load(open(f))["fingerprints"]["outputs"] for f in sys.argv[1:3])
print(f"a {sys.argv[3]} network trained on Windows, tested on ARM64: outputs", "equal" if trained == loaded else "DIFFER")
sys.exit(trained != loaded)
PY
    arm "$a/app/export/quorbel-export" "$work/win-$arithmetic.json" --out "$work/export-arm-$arithmetic"
    win "$w/app/export/quorbel-export.exe" "$work/win-$arithmetic.json" --out "$work/export-win-$arithmetic"
    if diff -r "$work/export-arm-$arithmetic" "$work/export-win-$arithmetic" > /dev/null; then
        echo "the $arithmetic export writes the same C on ARM64 and Windows"
    else
        echo "the $arithmetic export differs between ARM64 and Windows"; failed=1
    fi
done

[[ $failed -eq 0 ]] && step "all as on x86-64 Linux" || { step "FAILED"; exit 1; }
