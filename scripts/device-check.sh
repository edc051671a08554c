#!/usr/bin/env bash
# Builds a trained network, exported as C, for small devices, runs it in
# simulators on MNIST test images and prints a table: one row per device,
# algorithm and arithmetic, with the flash and RAM the firmware takes, the
# cycles per image (AVR) or the instructions per image (Cortex-M), the images
# checked, how many of them give the host build's digit and ten outputs bit for
# bit, how many the trained network's (quorbel-run's), and the accuracy on the
# first images, the same for every row, beside the program's on all 10000.
#
#   scripts/device-check.sh NETWORK [--images N] [--images-alg1 N] [--jobs N] [--keep DIR]
#                           [--csv FILE] [--devices LIST] [--reals LIST]
#
#   --images N        test images for Algorithm-2, -3 and -4 (default 1000)
#   --images-alg1 N   test images for Algorithm-1, the slow one (default 100);
#                     every row's accuracy is taken on the first of these
#   --jobs N          simulations run side by side (default: the processors
#                     available, nproc)
#   --keep DIR        keep the exports, firmware and outputs in DIR
#   --csv FILE        also write the table's figures to FILE as CSV, one row per
#                     device, algorithm and arithmetic (the columns are named
#                     where it is written, below), written whole at the end
#   --devices LIST    only these devices, comma-separated (default: all four,
#                     ATmega328P,ATmega2560,LM3S6965,STM32F405)
#   --reals LIST      only these arithmetics of the exports, double and float
#                     (default both; the AVRs run float only)
#
# Each device prints every image's digit and ten outputs, the outputs as the
# hexadecimal digits of their bits. They are compared bit for bit with the host
# build of the same export, and with quorbel-run --load-network NETWORK
# --predictions --outputs: where the network's arithmetic is the export's
# (a network trained with --arithmetic float, exported to float), the outputs
# must be the program's, bit for bit; where it is not (a network of the x87
# arithmetic exported to double or float), the export is an approximation, and
# the table says so and counts only the digits that equal the program's.
#
# Algorithm-4 (row by row) keeps Algorithm-1's memory and does Algorithm-2's
# operations.
# Devices: ATmega328P (32 KB flash, 2 KB RAM) and ATmega2560 (256 KB, 8 KB) in
# float, simulated by simavr at 16 MHz; two Cortex-M boards of qemu, in double
# and in float, with the images read through semihosting: the Stellaris
# LM3S6965 (Cortex-M3, 256 KB, 64 KB) of lm3s6965evb, all arithmetic in
# software, and the STM32F405 (Cortex-M4F, 1 MB, 128 KB) of netduinoplus2,
# float in the FPU. The host build is the system compiler's. Algorithm-3 on the
# ATmega2560 is the export's --far-flash build, W1 in tables below avr-gcc's
# 32767 bytes, read through 24-bit addresses (__memx).
# The Cortex-M rows count instructions, not cycles: qemu models no timing, but
# under -icount its virtual clock advances by a fixed time per instruction, and
# the firmware reads SysTick around each image (and calibrates it on a loop of
# known length). No simulator in Debian gives the cycles of these cores.
# A build that the device cannot hold is not run: its row gives the bytes
# needed and the bytes the device has.
#
# The MNIST files come from $QUORBEL_MNIST_DIR, the folder a build found, or
# else from the folder scripts/find-mnist.sh finds (the four files under their
# original names, gzip-compressed or not). quorbel-export and quorbel-run are
# found through $QUORBEL_EXPORT and $QUORBEL_RUN, the build folder build/release
# or PATH. Missing tools are installed from Debian when the script runs as root.
#
# Exit status: 0 when every build that fits ran and agreed on every image with
# the host, and with the program where the arithmetic is the network's; 1
# otherwise (a network file that is refused, a run that fails, a disagreement,
# a build that fails other than for avr-gcc's 32767-byte limit on one object);
# 2 bad command line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
harness=$root/scripts/device

usage() {
    echo "usage: $0 NETWORK [--images N] [--images-alg1 N] [--jobs N] [--keep DIR] [--csv FILE] [--devices LIST] [--reals LIST]" >&2
    exit 2
}

network=""
images=1000
images_alg1=100
jobs=$(nproc 2> /dev/null || echo 4)
keep=""
csv=""
all_devices=(ATmega328P ATmega2560 LM3S6965 STM32F405)
devices=("${all_devices[@]}")
reals_asked=(double float)
# LIST WHAT ALLOWED...: the comma-separated LIST, each of which must be one of ALLOWED.
list_of() {
    local list=$1 what=$2 item
    shift 2
    [[ $list =~ ^[^,]+(,[^,]+)*$ ]] || { echo "the $what list '$list' has an empty entry" >&2; usage; }
    for item in ${list//,/ }; do
        [[ " $* " == *" $item "* ]] || { echo "unknown $what '$item': one of $*" >&2; usage; }
    done
    echo "${list//,/ }"
}
whole_number() { [[ $2 =~ ^[0-9]+$ && $2 -ge $3 ]] || { echo "$1 needs a whole number of at least $3, not '$2'" >&2; usage; }; }
while [[ $# -gt 0 ]]; do
    case "$1" in
        --images | --images-alg1 | --jobs | --keep | --csv | --devices | --reals)
            [[ $# -ge 2 ]] || usage
            case "$1" in
                --images) whole_number "$1" "$2" 1; images=$2 ;;
                --images-alg1) whole_number "$1" "$2" 1; images_alg1=$2 ;;
                --jobs) whole_number "$1" "$2" 1; jobs=$2 ;;
                --keep) keep=$2 ;;
                --csv) csv=$2 ;;
                --devices) list=$(list_of "$2" device "${all_devices[@]}") || exit 2; read -r -a devices <<< "$list" ;;
                --reals) list=$(list_of "$2" arithmetic double float) || exit 2; read -r -a reals_asked <<< "$list" ;;
            esac
            shift 2
            ;;
        -h | --help) usage ;;
        -*) echo "unknown option $1" >&2; usage ;;
        *) [[ -z $network ]] || usage; network=$1; shift ;;
    esac
done
[[ -n $network ]] || usage
(( images <= 10000 && images_alg1 <= 10000 )) || { echo "MNIST has 10000 test images" >&2; usage; }
# The CSV is written beside its name at the end: its folder must be there now.
[[ -z $csv || -d $(dirname -- "$csv") ]] || { echo "device-check: no folder $(dirname -- "$csv") for $csv" >&2; exit 1; }

program_of() {  # NAME VARIABLE: the program NAME, from $VARIABLE, the build folder or PATH
    local found=${!2:-}
    if [[ -z $found ]]; then
        found=$(find "$root/build/release" -name "$1" -type f -perm -u+x 2> /dev/null | head -n 1)
        [[ -n $found ]] || found=$(command -v "$1" || true)
    fi
    [[ -n $found && -x $found ]] || {
        echo "device-check: $1 not found; build the project (cmake --preset release &&" \
             "cmake --build --preset release) or set $2" >&2
        exit 1
    }
    echo "$found"
}
exporter=$(program_of quorbel-export QUORBEL_EXPORT)
runner=$(program_of quorbel-run QUORBEL_RUN)
[[ -f $network ]] || { echo "device-check: no network file $network" >&2; exit 1; }
network=$(cd "$(dirname "$network")" && pwd)/$(basename "$network")
# The arithmetic the network was trained in; a file that names none is of the
# program's x87 arithmetic.
arithmetic=$(grep -o -E '"arithmetic"[[:space:]]*:[[:space:]]*"[a-z0-9-]*"' "$network" | head -n 1 |
             sed -E 's/.*"([a-z0-9-]*)"$/\1/' || true)
arithmetic=${arithmetic:-x87}

if [[ -n $keep ]]; then
    mkdir -p "$keep"
    work=$(cd "$keep" && pwd)
else
    work=$(mktemp -d)
    trap 'rm -rf -- "$work"' EXIT
fi

# --- the exports: a network file that is refused stops here -------------
# An export into another arithmetic than the network's approximates it; an
# exporter that asks for that to be said explicitly is told so.
approximate_option=$("$exporter" --help | grep -o -E -- '--[a-z-]*approximat[a-z-]*' | head -n 1 || true)
export_one() {  # FOLDER REAL ALGORITHM [OPTION]
    local out=$work/$1 extra=()
    [[ $2 != "$arithmetic" && -n $approximate_option ]] && extra+=("$approximate_option")
    rm -rf -- "$out"
    mkdir -p "$out"
    if ! "$exporter" "$network" --out "$out" --real "$2" --algorithm "$3" "${extra[@]}" "${@:4}" > "$work/export.log" 2>&1; then
        cat "$work/export.log" >&2
        exit 1
    fi
}
for algorithm in 1 2 3 4; do
    for real in double float; do
        export_one "export-$algorithm-$real" "$real" "$algorithm"
    done
done
export_one export-3-float-far float 3 --far-flash

# --- tools ---------------------------------------------------------------
packages=(gcc-avr avr-libc binutils-avr simavr libsimavr-dev libelf-dev
          gcc-arm-none-eabi libnewlib-arm-none-eabi qemu-system-arm gcc)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if (( ${#missing[@]} > 0 )); then
    if [[ $(id -u) -ne 0 ]]; then
        echo "device-check needs these Debian packages: ${missing[*]}" >&2
        echo "install them with: sudo apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    echo "installing ${missing[*]}" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" > /dev/null ||
        { apt-get update > /dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" > /dev/null; }
fi

# --- test images ---------------------------------------------------------
mnist=${QUORBEL_MNIST_DIR:-$(bash "$root/scripts/find-mnist.sh")}
# The data folder of the program's own run, under the names it opens.
mkdir -p "$work/data/Mnist"
for original in train-images-idx3-ubyte train-labels-idx1-ubyte t10k-images-idx3-ubyte t10k-labels-idx1-ubyte; do
    opened=$work/data/Mnist/${original/-idx/.idx}
    if [[ -f $mnist/$original ]]; then ln -sf -- "$mnist/$original" "$opened"
    elif [[ -f $mnist/$original.gz ]]; then gzip -dc -- "$mnist/$original.gz" > "$opened"
    else echo "device-check: $mnist holds no $original or $original.gz" >&2; exit 1
    fi
done
test_file() {  # ORIGINAL_NAME SHA256 SKIP COUNT_BYTES TARGET
    local source
    if [[ -f $mnist/$1.gz ]]; then source=(gzip -dc -- "$mnist/$1.gz")
    elif [[ -f $mnist/$1 ]]; then source=(cat -- "$mnist/$1")
    else echo "device-check: $mnist holds no $1 or $1.gz" >&2; exit 1
    fi
    "${source[@]}" > "$work/$1"
    [[ $(sha256sum "$work/$1" | cut -d' ' -f1) == "$2" ]] ||
        { echo "device-check: $mnist/$1 is not the MNIST file (wrong SHA-256)" >&2; exit 1; }
    dd if="$work/$1" of="$5" iflag=skip_bytes,count_bytes skip="$3" count="$4" status=none
    rm -f -- "$work/$1"
}
most=$(( images > images_alg1 ? images : images_alg1 ))
test_file t10k-images-idx3-ubyte 0fa7898d509279e482958e8ce81c8e77db3f2f8254e26661ceb7762c4d494ce7 16 $((most * 784)) "$work/images.bin"
test_file t10k-labels-idx1-ubyte ff7bcfd416de33731a308c3f266cc351222c34898ecbeaf847f06e48f7ec33f2 8 "$most" "$work/labels.bin"
od -An -v -tu1 -w1 "$work/labels.bin" | tr -d ' ' > "$work/labels.txt"
count_of() { [[ $1 == 1 ]] && echo "$images_alg1" || echo "$images"; }
for algorithm in 1 2 3 4; do
    head -c $(($(count_of $algorithm) * 784)) "$work/images.bin" > "$work/images-$algorithm.bin"
done

# --- the program's outputs and the host's -------------------------------
# quorbel-run tests the network on all 10000 images in its own arithmetic.
if ! "$runner" --workdir "$work/data" --no-pause --algorithms 3 --load-network "$network" \
        --predictions "$work/program.csv" --outputs > /dev/null 2> "$work/program.log"; then
    tail -n 3 "$work/program.log" >&2
    echo "device-check: quorbel-run could not test $network" >&2
    exit 1
fi
gcc -std=c99 -O2 -Wall -o "$work/program-outputs" "$harness/program_outputs.c"
"$work/program-outputs" 4 < "$work/program.csv" > "$work/program-float.txt"
"$work/program-outputs" 8 < "$work/program.csv" > "$work/program-double.txt"
# The accuracy of every row is taken on the same first images.
same_images=$(( images < images_alg1 ? images : images_alg1 ))
program_correct_all=$(awk -F, 'NR > 1 && $2 == $3 { n++ } END { print n + 0 }' "$work/program.csv")
program_correct_same=$(head -n "$same_images" "$work/program-float.txt" | cut -d' ' -f1 | paste -d' ' - "$work/labels.txt" |
                       awk '$1 == $2 { n++ } END { print n + 0 }')
for out in "$work"/export-*; do
    algorithm=$(basename "$out" | cut -d- -f2)
    bash "$harness/host_outputs.sh" "$out" "$work/images-$algorithm.bin" > "$out/host.txt"
done
gcc -std=gnu99 -O2 -Wall -o "$work/avr-sim" "$harness/avr_sim.c" -lsimavr -lelf

# What each float operation costs on each AVR, measured in the same simulator
# with the same compiler and flags as the firmware: multiply, add, divide, int
# to float, float to long, the export's sine and exponential, in cycles.
head -c $((8 * 784)) /dev/zero > "$work/cost-images.bin"
for mcu in atmega328p atmega2560; do
    avr-gcc -std=gnu99 -Os -mmcu="$mcu" -ffp-contract=off "-DQUORBEL_CONST=const __flash" -I "$work/export-1-float" \
        -o "$work/costs-$mcu.elf" "$harness/avr_costs.c"
    "$work/avr-sim" "$mcu" "$work/costs-$mcu.elf" "$work/cost-images.bin" 2> /dev/null |
        awk '/^stack/ { next } NR == 1 { base = $12; next } { printf "%s%.1f", (NR > 2 ? " " : ""), ($12 - base) / 64 } END { print "" }' \
        > "$work/costs-$mcu.txt"
done
# The cycles that the operations of one image take at these costs, for P
# hidden neurons; no memory reads, loops or calls.
bound() {  # MCU ALGORITHM P
    awk -v a="$2" -v P="$3" '{
        mul = $1; add = $2; div = $3; to_float = $4; sine = $6; exp_ = $7
        seed = to_float + 2 * div + 2 * mul + sine; step = 2 * mul + add
        ops = 785 * P * (mul + add) + P * (4 * add + div) + 10 * (P + 1) * (mul + add) + 10 * (exp_ + add + div)
        if (a == 2 || a == 4) ops += 785 * seed + 785 * (P - 1) * step
        if (a == 1) ops += 785 * P * seed + 785 * P * (P - 1) / 2 * step
        printf "%.0f", ops
    }' "$work/costs-$1.txt"
}

# Lines that are equal in two files, line by line.
same_lines() { paste -d'|' "$1" "$2" | awk -F'|' '$1 == $2 { n++ } END { print n + 0 }'; }

# --- one row: build, measure, run, compare -------------------------------
# Writes $work/rows/KEY: device, algorithm, real, flash, static RAM, stack,
# mean cycles, mean instructions, images, agreeing with the host, agreeing with
# the program, correct among the first $same_images, note, failed (separated
# by 0x1F, which, unlike a tab, keeps empty fields apart).
row() {  # KEY DEVICE ALGORITHM REAL
    local key=$1 device=$2 algorithm=$3 real=$4
    local dir=$work/$key out=$work/export-$algorithm-$real
    local flash_has ram_has sizes flash ram stack="" cycles="" instructions="" checked="" agree=""
    local as_program="" correct="" note="" failed=0 constants="const __flash"
    local started=$SECONDS count
    count=$(count_of "$algorithm")
    echo "device-check: $(date +%T) started $device, Algorithm-$algorithm, $real ($count images)" >&2
    rm -rf -- "$dir"
    mkdir -p "$dir"
    if [[ $device == ATmega2560 && $algorithm == 3 ]]; then
        out=$work/export-3-$real-far
        constants="const __memx"
    fi
    case $device in
        ATmega328P | ATmega2560)
            local mcu=${device,,}
            [[ $device == ATmega328P ]] && { flash_has=32768; ram_has=2048; } || { flash_has=262144; ram_has=8192; }
            # The device's own limits are lifted for the link so that a build
            # too big still gets its sizes; they are compared below.
            if avr-gcc -std=gnu99 -Os -mmcu="$mcu" -ffp-contract=off -ffunction-sections -fdata-sections \
                "-DQUORBEL_CONST=$constants" -I "$out" -Wl,--gc-sections -Wl,--defsym=__TEXT_REGION_LENGTH__=8M \
                -Wl,--defsym=__DATA_REGION_LENGTH__=0xff00 -o "$dir/firmware.elf" \
                "$harness/avr_firmware.c" "$out"/*.c -lm > "$dir/build.log" 2>&1; then
                sizes=$(avr-size "$dir/firmware.elf" | tail -n 1)
            fi ;;
        LM3S6965 | STM32F405)
            local target
            if [[ $device == LM3S6965 ]]; then
                flash_has=262144; ram_has=65536
                target=(-mcpu=cortex-m3 -T "$harness/lm3s6965.ld")
            else
                flash_has=1048576; ram_has=131072
                target=(-mcpu=cortex-m4 -mfloat-abi=hard -mfpu=fpv4-sp-d16 -T "$harness/stm32f405.ld")
            fi
            if arm-none-eabi-gcc -std=c99 -O2 "${target[@]}" -mthumb -ffp-contract=off -ffunction-sections \
                -fdata-sections --specs=nano.specs -nostartfiles -I "$out" \
                -Wl,--gc-sections -o "$dir/firmware.elf" "$harness/cortexm_startup.c" \
                "$harness/cortexm_firmware.c" "$out"/*.c -lm > "$dir/build.log" 2>&1; then
                sizes=$(arm-none-eabi-size "$dir/firmware.elf" | tail -n 1)
            fi ;;
    esac
    # What the export's header says it needs: its working arrays (on the
    # stack) and its constant tables.
    local header=("$out"/*.h) export_ram export_rom w1_bytes
    export_ram=$(grep -m 1 -o -E 'RAM: [0-9]+ bytes' "${header[0]}" | grep -o -E '[0-9]+' || echo 0)
    export_rom=$(grep -m 1 -o -E 'Read-only memory: [0-9]+ bytes' "${header[0]}" | grep -o -E '[0-9]+' || echo 0)
    w1_bytes=$(grep -m 1 -o -E 'W1 \(785 x [0-9]+, [0-9]+\)' "${header[0]}" | grep -o -E '[0-9]+\)' | tr -d ')' || true)
    if [[ -z ${sizes:-} ]]; then
        if grep -q 'is too large' "$dir/build.log" && [[ $device == ATmega* ]]; then
            # avr-gcc's objects end at 32767 bytes (its size_t has 16 bits).
            flash="≥ $export_rom"
            if (( export_rom > flash_has )); then
                note="does not fit: the export's constant tables alone take $export_rom bytes of flash, the $device has $flash_has"
            else
                note="does not build: avr-gcc takes no object above 32767 bytes, and W1 is one of ${w1_bytes:-more}; the $export_rom bytes of tables would fit the $flash_has of flash"
            fi
        else
            note="does not build: $( (grep -v collect2 "$dir/build.log" | grep -m 1 -E 'error|overflow' || head -n 1 "$dir/build.log") |
                sed -e "s|$work/||g" -e 's|[^ ]*/bin/ld: |ld: |')"
            failed=1
        fi
    else
        read -r text data bss _ <<< "$sizes"
        flash=$((text + data))
        ram=$((data + bss))
        if (( flash > flash_has )); then
            note="does not fit: needs $flash bytes of flash, the $device has $flash_has"
        fi
        if (( ram > ram_has )); then
            note="${note:+$note; }does not fit: needs $ram bytes of RAM, the $device has $ram_has"
        elif (( ram + export_ram > ram_has )); then
            note="${note:+$note; }does not fit: needs at least $((ram + export_ram)) bytes of RAM ($ram static, $export_ram of the export's working arrays on the stack), the $device has $ram_has"
        fi
    fi
    if [[ -z $note ]]; then
        ln -sf "$work/images-$algorithm.bin" "$dir/images.bin"
        local ran=1
        case $device in
            ATmega*)
                local status=0
                "$work/avr-sim" "$mcu" "$dir/firmware.elf" "$dir/images.bin" > "$dir/run.txt" 2> "$dir/run.log" || status=$?
                if (( status == 0 || status == 3 )); then
                    grep -v '^stack' "$dir/run.txt" | cut -d' ' -f1-11 > "$dir/outputs.txt"
                    cycles=$(grep -v '^stack' "$dir/run.txt" | awk '{ s += $12 } END { if (NR) printf "%.0f", s / NR }')
                    stack=$(awk '/^stack/ { print $2 }' "$dir/run.txt")
                    # avr-sim's 3: the stack ran out of RAM.
                    (( status == 0 )) || stack=$((ram_has - ram))
                else ran=0; fi ;;
            LM3S6965 | STM32F405)
                local board=lm3s6965evb
                [[ $device == STM32F405 ]] && board=netduinoplus2
                # 256 ns per instruction: several SysTick ticks on both boards,
                # so that the ticks round to whole instructions.
                if (cd "$dir" && qemu-system-arm -M "$board" -nographic -monitor none -serial none -icount shift=8 \
                        -semihosting-config enable=on,target=native -kernel firmware.elf) > "$dir/run.log" 2>&1; then
                    local per_2000
                    per_2000=$(awk '/^ticks-per-2000/ { print $2 }' "$dir/predictions.txt")
                    grep -v -E '^(stack|ticks)' "$dir/predictions.txt" | cut -d' ' -f1-11 > "$dir/outputs.txt"
                    instructions=$(grep -v -E '^(stack|ticks)' "$dir/predictions.txt" |
                                   awk -v per="$per_2000" '{ s += $12 * 2000 / per } END { if (NR && per > 0) printf "%.0f", s / NR }')
                    stack=$(awk '/^stack/ { print $2 }' "$dir/predictions.txt")
                    # Without a running timer there is no count: a fault of the harness.
                    [[ ${per_2000:-0} -gt 0 ]] || ran=0
                else ran=0; fi ;;
        esac
        if (( ran == 0 )) || [[ -z $stack ]]; then
            case $device in
                ATmega*) note="the run failed: $(tail -n 1 "$dir/run.log")" ;;
                *) note="the run failed: a fault, an error or no timer after $(grep -c -v -E '^(stack|ticks)' "$dir/predictions.txt" 2> /dev/null || echo 0) images" ;;
            esac
            failed=1
        else
            checked=$(wc -l < "$dir/outputs.txt")
            agree=$(same_lines "$dir/outputs.txt" "$out/host.txt")
            head -n "$checked" "$work/program-$real.txt" > "$dir/program.txt"
            if [[ $real == "$arithmetic" ]]; then
                as_program=$(same_lines "$dir/outputs.txt" "$dir/program.txt")
                (( as_program == checked )) || failed=1
            else
                as_program=$(same_lines <(cut -d' ' -f1 "$dir/outputs.txt") <(cut -d' ' -f1 "$dir/program.txt"))
            fi
            correct=$(head -n "$same_images" "$dir/outputs.txt" | cut -d' ' -f1 | paste -d' ' - "$work/labels.txt" |
                      awk '$1 == $2 { n++ } END { print n + 0 }')
            (( checked == count && agree == checked )) || failed=1
            # A stack that left no painted byte ran into the static data.
            if (( ram + stack >= ram_has )); then
                note="does not fit: the stack took all $stack bytes left beside $ram bytes of static data, the $device has $ram_has"
                checked="" cycles="" instructions="" failed=0
            fi
        fi
    fi
    local IFS=$'\x1f'
    echo "$device${IFS}$algorithm${IFS}$real${IFS}${flash:-}${IFS}${ram:-}${IFS}$stack${IFS}$cycles${IFS}$instructions${IFS}$checked${IFS}$agree${IFS}$as_program${IFS}$correct${IFS}$note${IFS}$failed" \
        > "$work/rows/$key"
    local outcome="${agree:-0} of ${checked:-0} as the host, ${as_program:-0} as the program"
    [[ -n $note ]] && outcome=$note
    echo "device-check: $(date +%T) ended $device, Algorithm-$algorithm, $real: $outcome ($((SECONDS - started)) s)" >&2
}

mkdir -p "$work/rows"
keys=()
for device in "${devices[@]}"; do
    reals=(float)
    [[ $device == ATmega* ]] || reals=(double float)
    for algorithm in 1 2 3 4; do
        for real in "${reals[@]}"; do
            [[ " ${reals_asked[*]} " == *" $real "* ]] || continue
            key=$device-$algorithm-$real
            keys+=("$key")
            while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || true; done
            row "$key" "$device" "$algorithm" "$real" &
        done
    done
done
wait

# --- the table -----------------------------------------------------------
dash="—"
echo "Network: $network ($(sha256sum "$network" | cut -c1-16)), trained in the $arithmetic arithmetic;" \
     "host build: $(gcc -dumpfullversion) on $(uname -m)"
echo "The program (quorbel-run, Algorithm-3): $(awk -v c="$program_correct_all" 'BEGIN { printf "%.2f %%", c / 100 }') of all" \
     "10000 test images, $(awk -v c="$program_correct_same" -v n="$same_images" 'BEGIN { printf "%.2f %%", 100 * c / n }')" \
     "of the first $same_images, on which every row's accuracy is taken."
for real in double float; do
    [[ $real == "$arithmetic" ]] ||
        echo "The $real exports approximate this $arithmetic network: their outputs are compared with the host build's," \
             "their digits with the program's."
done
for mcu in atmega328p atmega2560; do
    read -r mul add div to_float to_long sine exp_ < "$work/costs-$mcu.txt"
    echo "Cycles of one float operation on the ${mcu/atmega/ATmega} (simavr): multiply $mul, add $add, divide $div," \
         "int to float $to_float, float to long $to_long, sine $sine, exponential $exp_."
done | sed 's/ATmega328p/ATmega328P/'
echo "The bound is what an image's operations cost at these prices: 785 P multiplications and additions, the" \
     "fh and output layers, and the seeds (a conversion, 2 divisions, 2 multiplications, a sine) and steps" \
     "(2 multiplications, an addition) of W1: 785 and 785 (P - 1) for Algorithm-2 and Algorithm-4, 785 P and 785 P (P - 1) / 2 for Algorithm-1."
echo
echo "| device | algorithm | real | flash bytes | RAM bytes (static + stack) | cycles per image | ms per image at 16 MHz | bound: operations × cost | measured ÷ bound | instructions per image (qemu -icount) | images | digit and outputs as the host build | as the program | accuracy, first $same_images images |"
echo "|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
P=$(grep -m 1 -o -E '^#define QUORBEL_P [0-9]+' "$work/export-1-float/quorbel_network.h" | grep -o -E '[0-9]+$')
# The CSV's columns: the network's P and arithmetic; exact: yes where the
# export's arithmetic is the network's, so that as_program compares the ten
# outputs bit for bit (else the digits only); fits: yes (it ran), no (it does
# not fit the device, or avr-gcc cannot build its W1 as one table) or failed;
# flash and RAM in bytes (RAM: static + stack where it ran, static only where
# it did not); the stack's peak; the mean cycles (AVR, simavr) or instructions
# (Cortex-M, qemu -icount) per image; the images run, how many gave the host
# build's digit and outputs, and how many the program's; the images every
# row's accuracy is taken on and how many of them this row got right; the
# program's correct digits on all 10000; and the table's note.
csv_row() {  # FIELD...: each quoted, its quotes doubled
    local field out=""
    for field in "$@"; do out+=${out:+,}\"${field//\"/\"\"}\"; done
    echo "$out"
}
csv_rows=$(csv_row device algorithm real network_arithmetic P exact fits flash_bytes ram_bytes ram_static stack_bytes \
           cycles_per_image instructions_per_image images as_host as_program accuracy_images correct \
           program_correct_10000 note)
status=0
for key in "${keys[@]}"; do
    IFS=$'\x1f' read -r device algorithm real flash ram stack cycles instructions checked agree as_program correct note failed \
        < "$work/rows/$key"
    [[ $failed == 0 ]] || status=1
    fits=failed
    if [[ -n $checked ]]; then fits=yes
    elif [[ $failed == 0 && $note == "does not "* ]]; then fits=no
    fi
    exact=no
    [[ $real == "$arithmetic" ]] && exact=yes
    csv_rows+=$'\n'$(csv_row "$device" "$algorithm" "$real" "$arithmetic" "$P" "$exact" "$fits" "${flash:-}" \
                     "$( [[ -n $stack && -n $ram ]] && echo $((ram + stack)) || echo "${ram:-}")" "${ram:-}" "$stack" \
                     "$cycles" "$instructions" "$checked" "$agree" "$as_program" "$same_images" "$correct" \
                     "$program_correct_all" "$note")
    name=$device
    [[ $device == LM3S6965 ]] && name="LM3S6965 (Cortex-M3)"
    [[ $device == STM32F405 ]] && name="STM32F405 (Cortex-M4F)"
    ram_text=${ram:-$dash}
    [[ -n $stack && -n $ram ]] && ram_text="$((ram + stack)) ($ram + $stack)"
    if [[ -n $note && -z $checked ]]; then
        echo "| $name | $algorithm | $real | ${flash:-$dash} | $ram_text | $dash | $dash | $dash | $dash | $dash | $note | $dash | $dash | $dash |"
        continue
    fi
    cycle_text=$dash ms_text=$dash bound_text=$dash ratio_text=$dash
    if [[ -n $cycles ]]; then
        cycle_text=$cycles
        ms_text=$(awk -v c="$cycles" 'BEGIN { printf "%.1f", c / 16000 }')
        bound_text=$(bound "${device,,}" "$algorithm" "$P")
        ratio_text=$(awk -v c="$cycles" -v b="$bound_text" 'BEGIN { printf "%.2f", c / b }')
    fi
    program_text="$as_program of $checked"
    [[ $real == "$arithmetic" ]] || program_text="$as_program of $checked digits (an approximation)"
    accuracy=$(awk -v c="$correct" -v n="$same_images" 'BEGIN { printf "%.2f %%", 100 * c / n }')
    echo "| $name | $algorithm | $real | $flash | $ram_text | $cycle_text | $ms_text | $bound_text | $ratio_text | ${instructions:-$dash} | $checked | $agree of $checked | $program_text | $accuracy${note:+ ($note)} |"
done
if [[ -n $csv ]]; then
    partial=$(mktemp "$csv.XXXXXX")
    echo "$csv_rows" > "$partial"
    chmod 644 "$partial"
    mv -f -- "$partial" "$csv"
fi
exit $status
