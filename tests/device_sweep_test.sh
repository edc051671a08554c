#!/usr/bin/env bash
# scripts/device-sweep.sh end to end on short inputs: float networks at P = 10
# and 25 of one epoch, two images per device (one for Algorithm-1). Its CSV
# has a row per device, P and algorithm, every row that fits ran and gave the
# program's outputs bit for bit, the table and the three plots are written; a
# second sweep into the same folder reuses the saved network and replaces the
# results whole; a sweep that fails, and bad input, leave the folder as it was.
#
#   device_sweep_test.sh BUILD_FOLDER MNIST_FOLDER
#
# Exit status 77 (skipped) when the simulators, cross-compilers or matplotlib are missing.
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 BUILD_FOLDER MNIST_FOLDER" >&2; exit 2; }
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in avr-gcc simavr arm-none-eabi-gcc qemu-system-arm; do
    command -v "$tool" > /dev/null || { echo "skipped: no $tool"; exit 77; }
done
[[ -f /usr/include/simavr/sim_avr.h ]] || { echo "skipped: no libsimavr-dev"; exit 77; }
/usr/bin/python3 -c 'import matplotlib' 2> /dev/null || { echo "skipped: no matplotlib"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
export QUORBEL_RUN=$build/app/runner/quorbel-run QUORBEL_EXPORT=$build/app/export/quorbel-export \
       QUORBEL_TPATTERN=$build/data/quorbel-tpattern QUORBEL_MNIST_DIR=$2
failed=0
check() {  # WHAT CONDITION...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}
sweep() { bash "$root/scripts/device-sweep.sh" "$@" --epochs 1 --images 2 --images-alg1 1 --jobs 4; }
# A listing of a folder with every file's checksum: what must not change.
listing() { (cd "$1" && find . -type f -exec sha256sum {} + | sort -k 2); }
leftovers() { find "$work" -maxdepth 1 -name '.device-sweep.*' | wc -l; }

out=$work/sweep
status=0
sweep --out "$out" --P 10,25 > "$work/log" 2>&1 || status=$?
cat "$work/log"
check "the sweep succeeds" test "$status" -eq 0
check "the CSV, the table and the three plots" test -s "$out/device-sweep.csv" -a -s "$out/device-sweep.md" \
    -a -s "$out/accuracy_vs_time.png" -a -s "$out/accuracy_vs_memory.png" -a -s "$out/largest_P.png"
for plot in "$out"/*.png; do
    check "$(basename "$plot") is a PNG" test "$(head -c 8 "$plot" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a
done
# The CSV read by its header's names, the columns asked for separated by '|'.
column() { /usr/bin/python3 -c 'import csv, sys
for row in csv.DictReader(open(sys.argv[1])): print("|".join(row[c] for c in sys.argv[2:]))' "$out/device-sweep.csv" "$@"; }
# The algorithms are the device check's, however many it runs.
algorithms=$(column algorithm | sort -u | wc -l)
check "a row per device, P and algorithm, each device with the same algorithms" \
    test "$(column device P algorithm | sort -u | wc -l)" -eq $((4 * 2 * algorithms)) -a "$algorithms" -ge 3
check "every row is of a float network, seed 1" test "$(column arithmetic seeds | sort -u)" == "float|1"
check "every row that fits ran and gave the program's outputs on every image" \
    test -z "$(column fits images as_program agreement | awk -F'|' '$1 == "yes" && !($2 > 0 && $2 == $3 && $4 == 1)')"
check "rows that do not fit say why and have no time" \
    test -z "$(column fits ms_per_image note | awk -F'|' '$1 != "yes" && ($2 != "" || $3 !~ /^does not /)')"
check "the ATmega328P holds Algorithm-1 and not Algorithm-3 at P = 25" \
    test "$(column device P algorithm fits | grep -E '^ATmega328P[|]25[|][13][|]' | tr '\n' ' ')" == \
        "ATmega328P|25|1|yes ATmega328P|25|3|no "
check "the AVR rows count cycles at 16 MHz, the Cortex-M rows instructions" \
    test -z "$(column device fits cycles_per_image instructions_per_image clock_mhz |
              awk -F'|' '$2 == "yes" && ($1 ~ /^ATmega/ ? ($3 == "" || $5 != 16) : ($4 == "" || $3 != ""))')"
check "the accuracy on all 10000 images stands in every row" \
    test -z "$(column accuracy_mean | awk -F'|' '!($1 > 10 && $1 < 100)')"
check "the table has a line per device and algorithm" \
    test "$(grep -c -E '^\| (ATmega|LM3S|STM32)' "$out/device-sweep.md")" -eq $((4 * algorithms))
check "the networks are kept" test -f "$out/networks/P10-seed1-float.json" -a -f "$out/networks/P25-seed1-float.json"
check "nothing is left beside the results" test "$(leftovers)" -eq 0

# Again into the same folder, one device at P = 10: the network is reused, the results replaced.
status=0
sweep --out "$out" --P 10 --devices ATmega2560 > "$work/log" 2>&1 || status=$?
check "a second sweep succeeds" test "$status" -eq 0
check "it reuses the saved network" bash -c "! grep -q training '$work/log'"
check "its results replace the first's" test "$(column device P | sort -u)" == "ATmega2560|10"
# Other epochs than the saved network's: trained anew.
status=0
bash "$root/scripts/device-sweep.sh" --out "$out" --P 10 --devices ATmega2560 --epochs 2 --images 2 --images-alg1 1 \
    --jobs 4 > "$work/log" 2>&1 || status=$?
check "a sweep of other epochs succeeds" test "$status" -eq 0
check "it trains its network anew" grep -q -E 'training P10-seed1-float [(]2 epochs[)]$' "$work/log"
check "its rows are of 2 epochs" test "$(column epochs | sort -u)" == 2
check "nothing is left beside the results" test "$(leftovers)" -eq 0

# A sweep that fails (here the export) and bad input: the results stay as they were.
before=$(listing "$out")
status=0
QUORBEL_EXPORT=/bin/false sweep --out "$out" --P 10 > "$work/log" 2>&1 || status=$?
check "a failing device check fails the sweep" test "$status" -eq 1
check "it says that the folder is as it was" grep -q "failed; $out is as it was" "$work/log"
check "the results are as they were" test "$(listing "$out")" == "$before"
check "nothing is left beside them" test "$(leftovers)" -eq 0
# Not root, and the simulators missing: the packages are named, and nothing changes.
mkdir "$work/bin"
printf '#!/bin/sh\nexit 1\n' > "$work/bin/dpkg-query"
printf '#!/bin/sh\necho 1000\n' > "$work/bin/id"
chmod +x "$work/bin/dpkg-query" "$work/bin/id"
status=0
PATH=$work/bin:$PATH sweep --out "$out" --P 10 > "$work/log" 2>&1 || status=$?
check "without the simulators the sweep fails" test "$status" -eq 1
check "it names the Debian packages to install" grep -q -E '^device-check needs these Debian packages: .*simavr' "$work/log"
check "the results are as they were" test "$(listing "$out")" == "$before"
check "nothing is left beside them" test "$(leftovers)" -eq 0
while IFS='|' read -r options expected message; do
    status=0
    # shellcheck disable=SC2086
    bash "$root/scripts/device-sweep.sh" --out "$out" $options > "$work/log" 2>&1 || status=$?
    check "'$options': exit $expected, '$message'" test "$status" -eq "$expected"
    check "'$options': says why" grep -q -F -- "$message" "$work/log"
    check "'$options': the results are as they were" test "$(listing "$out")" == "$before"
done << 'EOF'
--devices Uno|2|unknown device 'Uno': the devices are ATmega328P ATmega2560 LM3S6965 STM32F405
--P 201|2|--P takes hidden neurons from 1 to 200, not '201'
--P 10,,25|2|--P needs a comma-separated list, not '10,,25'
--seeds x|2|--seeds takes seeds from 0 to 4294967295, not 'x'
--arithmetics x87|2|--arithmetics takes float and double
--arithmetics double --devices ATmega328P|2|the AVRs run float only
--images 0|2|--images takes 1 to 10000, not '0'
EOF
# Into a folder that holds other files: refused.
mkdir "$work/mine"
echo "a user's own" > "$work/mine/notes.txt"
status=0
bash "$root/scripts/device-sweep.sh" --out "$work/mine" > "$work/log" 2>&1 || status=$?
check "a folder of other files is refused" test "$status" -eq 1 -a "$(cat "$work/mine/notes.txt")" == "a user's own"
check "nothing is left beside it" test "$(leftovers)" -eq 0
exit $failed
