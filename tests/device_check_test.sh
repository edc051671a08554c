#!/usr/bin/env bash
# scripts/device-check.sh end to end on a P = 25 network trained for one epoch,
# a few images per device: every build that fits runs and gives the host
# build's digit and outputs bit for bit; the ATmega2560 runs Algorithm-3 from
# far flash; every Cortex-M row counts instructions, every AVR row its cycles
# beside their bound; each simulation has its start and end line; the
# program's accuracy stands above the table; a difference fails the check.
#
#   device_check_test.sh BUILD_FOLDER MNIST_FOLDER
#
# Exit status 77 (skipped) when the simulators or cross-compilers are missing.
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 BUILD_FOLDER MNIST_FOLDER" >&2; exit 2; }
build=$(cd "$1" && pwd)
mnist=$2
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in avr-gcc simavr arm-none-eabi-gcc qemu-system-arm; do
    command -v "$tool" > /dev/null || { echo "skipped: no $tool"; exit 77; }
done
[[ -f /usr/include/simavr/sim_avr.h ]] || { echo "skipped: no libsimavr-dev"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
failed=0
check() {  # WHAT CONDITION...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}

QUORBEL_TPATTERN=$build/data/quorbel-tpattern bash "$root/scripts/get-mnist.sh" --from "$mnist" "$work/data" > /dev/null
"$build/app/runner/quorbel-run" --workdir "$work/data" --no-pause --seed 1 --P 25 --epochs 1 --algorithms 3 \
    --save-network "$work/network.json" > /dev/null 2>&1
status=0
QUORBEL_EXPORT=$build/app/export/quorbel-export QUORBEL_RUN=$build/app/runner/quorbel-run QUORBEL_MNIST_DIR=$mnist \
    bash "$root/scripts/device-check.sh" "$work/network.json" --images 3 --images-alg1 1 --jobs 4 \
    --csv "$work/table.csv" > "$work/table.md" 2> "$work/log" || status=$?
cat "$work/table.md"
check "the check passes" test "$status" -eq 0
rows=$(grep -c -E '^\| (ATmega|LM3S|STM32)' "$work/table.md" || true)
check "24 rows" test "$rows" -eq 24
check "a start and an end line for every row" \
    test "$(grep -c -E '^device-check: [0-9:]{8} started ' "$work/log")" -eq 24 -a \
         "$(grep -c -E '^device-check: [0-9:]{8} ended .*\([0-9]+ s\)$' "$work/log")" -eq 24
check "the program's accuracy on all 10000 images" \
    grep -q -E '^The program \(quorbel-run, Algorithm-3\): [0-9.]+ % of all 10000 test images, [0-9.]+ % of the first 1' \
    "$work/table.md"
check "the x87 network's exports are called approximations" \
    grep -q '^The float exports approximate this x87 network' "$work/table.md"

# Fields of a row, split at " | ": 2 algorithm, 3 real, 6 cycles, 8 their
# bound, 9 the ratio, 10 instructions, 12 as the host, 13 as the program.
field() { awk -F' [|] ' -v d="$1" -v a="$2" -v r="$3" -v f="$4" '$1 ~ "^[|] " d && $2 == a && $3 == r { print $f }' "$work/table.md"; }
for device in ATmega2560 LM3S6965 STM32F405; do
    reals=(float)
    [[ $device == ATmega* ]] || reals=(double float)
    for real in "${reals[@]}"; do
        for algorithm in 1 2 3 4; do
            images=3
            [[ $algorithm == 1 ]] && images=1
            what="$device, Algorithm-$algorithm, $real"
            check "$what: as the host bit for bit" test "$(field "$device" "$algorithm" "$real" 12)" == "$images of $images"
            check "$what: the program's digits" \
                test "$(field "$device" "$algorithm" "$real" 13)" == "$images of $images digits (an approximation)"
            if [[ $device == ATmega* ]]; then
                check "$what: cycles" grep -q -E '^[0-9]{6,}$' <<< "$(field "$device" "$algorithm" "$real" 6)"
                check "$what: their bound and the ratio" grep -q -E '^[0-9]{6,} [0-9]+[.][0-9]{2}$' \
                    <<< "$(field "$device" "$algorithm" "$real" 8) $(field "$device" "$algorithm" "$real" 9)"
            else
                check "$what: instructions" grep -q -E '^[0-9]{5,}$' <<< "$(field "$device" "$algorithm" "$real" 10)"
            fi
        done
    done
done
# The instructions fall with the work: Algorithm-1 regenerates every weight,
# Algorithm-2 one column, Algorithm-3 none; Algorithm-4 does Algorithm-2's work
# in Algorithm-1's memory, in no more instructions than Algorithm-2.
for device in LM3S6965 STM32F405; do
    for real in double float; do
        check "$device, $real: fewer instructions from Algorithm-1 to 3" \
            test "$(field $device 1 $real 10)" -gt "$(field $device 2 $real 10)" -a \
                 "$(field $device 2 $real 10)" -gt "$(field $device 3 $real 10)"
        check "$device, $real: Algorithm-4 between Algorithm-1 and 2" \
            test "$(field $device 4 $real 10)" -lt "$(field $device 1 $real 10)" -a \
                 "$(field $device 4 $real 10)" -le "$(field $device 2 $real 10)"
    done
done
check "the ATmega328P runs Algorithm-1" test "$(field ATmega328P 1 float 12)" == "1 of 1"
# Algorithm-4 fits the ATmega328P at P = 25 and runs within 1.5 times its bound.
check "the ATmega328P runs Algorithm-4" test "$(field ATmega328P 4 float 12)" == "3 of 3"
check "ATmega328P: Algorithm-4 within 1.5 times its bound" \
    awk -v r="$(field ATmega328P 4 float 9)" 'BEGIN { exit !(r > 0 && r <= 1.5) }'
# Algorithm-1 is almost nothing but the operations counted: its cycles are
# within a few per cent of its bound (a step or a division more or less per
# weight is 3 %), or the counts are not the export's.
for device in ATmega328P ATmega2560; do
    check "$device: Algorithm-1 near its bound" \
        awk -v r="$(field $device 1 float 9)" 'BEGIN { exit !(r >= 0.99 && r <= 1.02) }'
done
check "the cost of each operation on both AVRs" \
    test "$(grep -c -E '^Cycles of one float operation on the ATmega(328P|2560) \(simavr\): multiply [0-9.]+, add [0-9.]+, divide [0-9.]+, int to float [0-9.]+, float to long [0-9.]+, sine [0-9.]+, exponential [0-9.]+[.]$' "$work/table.md")" -eq 2

# The CSV of --csv: a row per row of the table, with the same figures.
csv_field() {  # DEVICE ALGORITHM REAL COLUMN
    /usr/bin/env python3 -c 'import csv, sys
for r in csv.DictReader(open(sys.argv[1])):
    if (r["device"], r["algorithm"], r["real"]) == tuple(sys.argv[2:5]): print(r[sys.argv[5]])' "$work/table.csv" "$@"
}
check "the CSV has a row per row of the table" test "$(($(wc -l < "$work/table.csv") - 1))" -eq "$rows"
check "the CSV's rows of the x87 network are not exact" test "$(csv_field ATmega2560 2 float exact)" == no
check "the CSV: a row that ran fits, with its figures" test \
    "$(for c in fits flash_bytes cycles_per_image images as_host; do csv_field ATmega2560 2 float $c; done | tr '\n' ' ')" == \
    "yes $(field ATmega2560 2 float 4) $(field ATmega2560 2 float 6) 3 3 "
check "the CSV: the Cortex-M rows count instructions" test \
    "$(csv_field STM32F405 3 double instructions_per_image)" == "$(field STM32F405 3 double 10)"
check "the CSV: a row that does not fit says so and why" test \
    "$(csv_field ATmega328P 3 float fits) $(csv_field ATmega328P 3 float images)" == "no " -a \
    -n "$(csv_field ATmega328P 3 float note | grep '^does not fit: ')"
check "the CSV: the program's correct digits of all 10000" test "$(csv_field LM3S6965 1 float program_correct_10000)" == \
    "$(sed -n -E 's/^The program \(quorbel-run, Algorithm-3\): ([0-9]+)[.]([0-9]+) % of all 10000.*/\1\2/p' "$work/table.md" | sed 's/^0*//')"
# Bad input ends before anything runs, and writes no CSV.
for options in "--devices Uno" "--reals long-double" "--devices ," "--csv $work/no-such-folder/t.csv"; do
    status=0
    # shellcheck disable=SC2086
    bash "$root/scripts/device-check.sh" "$work/network.json" $options > /dev/null 2> "$work/bad.log" || status=$?
    check "'$options' is refused" test "$status" -ne 0 -a "$(wc -l < "$work/bad.log")" -le 3 -a ! -e "$work/no-such-folder"
done
check "an unknown device names the devices" grep -q "unknown device 'Uno'" <(bash "$root/scripts/device-check.sh" \
    "$work/network.json" --devices Uno 2>&1)

# A copy of the check whose host build flips the lowest bit of every float
# output: each float row differs from the host in every image, and the check fails.
mkdir -p "$work/copy"
cp -r "$root/scripts" "$work/copy/"
sed -i 's/(unsigned long)bits)/(unsigned long)(bits ^ 1u))/' "$work/copy/scripts/device/host_check.c"
grep -q 'bits ^ 1u' "$work/copy/scripts/device/host_check.c" || { echo "FAILED: the planted difference"; exit 1; }
status=0
QUORBEL_EXPORT=$build/app/export/quorbel-export QUORBEL_RUN=$build/app/runner/quorbel-run QUORBEL_MNIST_DIR=$mnist \
    bash "$work/copy/scripts/device-check.sh" "$work/network.json" --images 3 --images-alg1 1 --jobs 4 \
    > "$work/table.md" 2> "$work/log" || status=$?
check "a difference from the host fails the check" test "$status" -eq 1
check "and shows in the float rows" test "$(field STM32F405 3 float 12)" == "0 of 3"
check "but not in the double rows" test "$(field STM32F405 3 double 12)" == "3 of 3"

# A network of the float arithmetic, bit for bit: until the program trains
# one, a stand-in. The file names "arithmetic": "float"; the exporter and the
# runner are given it without that member, and the runner's outputs are
# replaced by those of the float export's host build, which such a network's
# program would compute. The float rows must then equal the program bit for
# bit, and one output of the program changed in its last hexadecimal digit must
# fail the check.
sed '1s/^{$/{ "arithmetic": "float",/' "$work/network.json" > "$work/float.json"
grep -q '"arithmetic": "float"' "$work/float.json" || { echo "FAILED: the float stand-in"; exit 1; }
cat > "$work/export-stand-in" << STAND_IN
#!/usr/bin/env bash
args=("\$@"); [[ -f \$1 ]] && { sed '1s/^{ "arithmetic": "float",\$/{/' "\$1" > "$work/plain.json"; args[0]=$work/plain.json; }
exec "$build/app/export/quorbel-export" "\${args[@]}" --approximate
STAND_IN
"$build/app/export/quorbel-export" "$work/network.json" --out "$work/float-export" --real float --algorithm 3 \
    --approximate 2> /dev/null
cat > "$work/float-outputs.c" << 'HARNESS'
#include <stdio.h>
#include "quorbel_network.h"
int main(int argc, char **argv) {
    unsigned char header[16], pixels[784];
    quorbel_output outputs[10];
    FILE *f = argc == 2 ? fopen(argv[1], "rb") : NULL;
    if (!f || fread(header, 1, 16, f) != 16) return 1;
    while (fread(pixels, 1, 784, f) == 784) {
        printf("%d", quorbel_outputs(pixels, outputs));
        for (int k = 0; k < 10; k++) printf(",%a", (double)outputs[k]);
        printf("\n");
    }
    return 0;
}
HARNESS
gcc -std=c99 -O2 -ffp-contract=off -I "$work/float-export" -o "$work/float-outputs" "$work/float-outputs.c" \
    "$work/float-export/quorbel_network.c"
images_file=$mnist/t10k-images-idx3-ubyte
[[ -f $images_file ]] || { gzip -dc -- "$images_file.gz" > "$work/t10k-images"; images_file=$work/t10k-images; }
"$work/float-outputs" "$images_file" > "$work/float-outputs.txt"
cat > "$work/run-stand-in" << STAND_IN
#!/usr/bin/env bash
args=("\$@") csv=""
for ((k = 0; k < \${#args[@]}; k++)); do
    [[ \${args[k]} == --load-network ]] && { sed '1s/^{ "arithmetic": "float",\$/{/' "\${args[k+1]}" > "$work/plain.json"; args[k+1]=$work/plain.json; }
    [[ \${args[k]} == --predictions ]] && csv=\${args[k+1]}
done
"$build/app/runner/quorbel-run" "\${args[@]}" || exit
# image,label and the float program's digit and outputs; FLIP changes the last
# hexadecimal digit of image 2's output 1.
{ head -n 1 "\$csv"; tail -n +2 "\$csv" | cut -d, -f1,2 | paste -d, - "$work/float-outputs.txt"; } |
    awk -F, -v OFS=, -v flip="\${FLIP:-0}" '
        function changed(v,   p) {
            p = index(v, "p")
            if (index(v, ".") == 0) return substr(v, 1, p - 1) ".000002" substr(v, p)
            return substr(v, 1, p - 2) substr("23016745ab89efcd", index("0123456789abcdef", substr(v, p - 1, 1)), 1) substr(v, p)
        }
        NR == 3 && flip { \$5 = changed(\$5) } { print }' > "\$csv.new"
mv "\$csv.new" "\$csv"
STAND_IN
chmod +x "$work/export-stand-in" "$work/run-stand-in"
for flip in 0 1; do
    status=0
    FLIP=$flip QUORBEL_EXPORT=$work/export-stand-in QUORBEL_RUN=$work/run-stand-in QUORBEL_MNIST_DIR=$mnist \
        bash "$root/scripts/device-check.sh" "$work/float.json" --images 3 --images-alg1 1 --jobs 4 \
        > "$work/table.md" 2> "$work/log" || status=$?
    if [[ $flip == 0 ]]; then
        check "a float network: the check passes" test "$status" -eq 0
        check "its float rows equal the program bit for bit" test "$(field STM32F405 3 float 13)" == "3 of 3"
        check "its double rows approximate it" grep -q '^The double exports approximate this float network' "$work/table.md"
    else
        check "a float network whose program differs in one output of image 2: the check fails" test "$status" -eq 1
        check "and the float rows show it" test "$(field ATmega2560 3 float 13)" == "2 of 3"
    fi
done
exit $failed
