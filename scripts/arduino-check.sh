#!/usr/bin/env bash
# Makes the Arduino library of a trained network (quorbel-export --arduino),
# builds its example Classify with Debian's Arduino toolchain (arduino-builder,
# the builder of the Arduino IDE, and the AVR core of arduino-core-avr) for the
# Uno and the Mega 2560, runs each build in simavr at 16 MHz, and checks every
# line the sketch prints on its serial port against the host build of the same
# library: the same digit for every image, and the MNIST file's label. Prints a
# table: board, algorithm, flash and static RAM as the builder gives them and
# the stack's peak as simavr saw it, images,
# agreement, and the time per image that the sketch measured with micros()
# (the simulated clock's).
#
#   scripts/arduino-check.sh NETWORK [--images N] [--images-mega N] [--keep DIR]
#
#   --images N        test images on the Uno, Algorithm-4 (default 4): it fits
#                     the ATmega328P's 2 KB of RAM and takes about 1 s of the
#                     Uno's time per image at P = 25
#   --images-mega N   test images on the Mega 2560, Algorithm-2 (default 8)
#   --keep DIR        keep the libraries, builds and serial output in DIR
#
# The test images come from $QUORBEL_MNIST_DIR or the folder that
# scripts/find-mnist.sh finds; quorbel-export from $QUORBEL_EXPORT, the build
# folder build/release or PATH. Missing tools are installed from Debian
# (scripts/install-deps.sh: as root, or through sudo).
#
# Exit status: 0 when both boards built, ran and agreed with the host on every
# image; 1 otherwise; 2 bad command line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    echo "usage: $0 NETWORK [--images N] [--images-mega N] [--keep DIR]" >&2
    exit 2
}
network="" images=4 images_mega=8 keep=""
count() { [[ $2 =~ ^[0-9]+$ && $2 -ge 1 && $2 -le 40 ]] || { echo "$1 takes a whole number from 1 to 40, not '$2'" >&2; usage; }; }
while [[ $# -gt 0 ]]; do
    case "$1" in
        --images | --images-mega | --keep)
            [[ $# -ge 2 ]] || usage
            case "$1" in
                --images) count "$1" "$2"; images=$2 ;;
                --images-mega) count "$1" "$2"; images_mega=$2 ;;
                --keep) keep=$2 ;;
            esac
            shift 2 ;;
        -h | --help) usage ;;
        -*) echo "unknown option $1" >&2; usage ;;
        *) [[ -z $network ]] || usage; network=$1; shift ;;
    esac
done
[[ -n $network ]] || usage
[[ -f $network ]] || { echo "arduino-check: no network file $network" >&2; exit 1; }
network=$(cd "$(dirname "$network")" && pwd)/$(basename "$network")
# The library is float, the AVR's arithmetic; a network of another arithmetic
# (x87, that of a default run) gives an approximation, which the export then
# writes only when asked.
arithmetic=$(grep -o -E '"arithmetic"[[:space:]]*:[[:space:]]*"[a-z0-9-]*"' "$network" | head -n 1 |
             sed -E 's/.*"([a-z0-9-]*)"$/\1/' || true)
approximate=()
[[ ${arithmetic:-x87} == float ]] || approximate=(--approximate)

exporter=${QUORBEL_EXPORT:-}
[[ -n $exporter ]] || exporter=$(find "$root/build/release" -name quorbel-export -type f -perm -u+x 2> /dev/null | head -n 1)
[[ -n $exporter ]] || exporter=$(command -v quorbel-export || true)
[[ -n $exporter && -x $exporter ]] || { echo "arduino-check: quorbel-export not found; build the project or set QUORBEL_EXPORT" >&2; exit 1; }

packages=(arduino-builder arduino-core-avr gcc-avr avr-libc simavr libsimavr-dev libelf-dev gcc)
bash "$root/scripts/install-deps.sh" "${packages[@]}" > /dev/null ||
    { echo "arduino-check: it needs the Debian packages ${packages[*]}, which could not all be installed" >&2; exit 1; }

if [[ -n $keep ]]; then
    mkdir -p "$keep"
    work=$(cd "$keep" && pwd)
else
    work=$(mktemp -d)
    trap 'if [[ $? -eq 0 ]]; then rm -rf -- "$work"; else echo "arduino-check: failed; its files are kept in $work" >&2; fi' EXIT
fi

# The data folder the export reads: Mnist/ with the two test files under the program's names.
mnist=${QUORBEL_MNIST_DIR:-$(bash "$root/scripts/find-mnist.sh")}
mkdir -p "$work/data/Mnist"
unpack() {  # ORIGINAL_NAME PROGRAM_NAME
    if [[ -f $mnist/$1.gz ]]; then gzip -dc -- "$mnist/$1.gz" > "$work/data/$2"
    elif [[ -f $mnist/$1 ]]; then cp -- "$mnist/$1" "$work/data/$2"
    else echo "arduino-check: $mnist holds no $1 or $1.gz" >&2; exit 1
    fi
}
unpack t10k-images-idx3-ubyte Mnist/t10k-images.idx3-ubyte
unpack t10k-labels-idx1-ubyte Mnist/t10k-labels.idx1-ubyte
gcc -std=gnu99 -O2 -Wall -o "$work/avr-serial" "$root/scripts/device/avr_serial.c" -lsimavr -lelf

echo "| board | algorithm | flash bytes | RAM bytes (static + stack) | images | agree with host | right | ms per image (micros) |"
echo "|---|---|---:|---:|---:|---:|---:|---:|"
status=0
check() {  # BOARD FQBN MCU RAM_BYTES ALGORITHM IMAGES
    local board=$1 fqbn=$2 mcu=$3 ram_has=$4 algorithm=$5 n=$6
    local dir=$work/$board lib=$work/$board/libraries/QuorbelClassify
    rm -rf -- "$dir"
    mkdir -p "$dir/build"
    "$exporter" "$network" --arduino "$lib" --data "$work/data" --images "$n" --algorithm "$algorithm" --real float \
        "${approximate[@]}" 2> "$dir/export.log" || { cat "$dir/export.log" >&2; return 1; }
    # Debian 12 pairs the core 1.8.7 with avr-gcc 5.4, whose <float.h> defines
    # DECIMAL_DIG for C only, not C++11; the core's WString.cpp needs it.
    if ! arduino-builder -hardware /usr/share/arduino/hardware -tools /usr/share/arduino/hardware/tools \
            -libraries "$dir/libraries" -fqbn "$fqbn" -build-path "$dir/build" \
            -prefs "compiler.cpp.extra_flags=-DDECIMAL_DIG=__DECIMAL_DIG__" \
            "$lib/examples/Classify/Classify.ino" > "$dir/build.log" 2>&1 ||
        grep -q -E '^WARNING' "$dir/build.log"; then
        # The builder's own warnings are about the library (its category, say).
        echo "arduino-check: the example did not build cleanly for the $board:" >&2
        grep -v '^$' "$dir/build.log" | tail -n 5 >&2
        return 1
    fi
    local flash ram
    flash=$(grep -o -E 'Sketch uses [0-9]+' "$dir/build.log" | grep -o -E '[0-9]+')
    ram=$(grep -o -E 'Global variables use [0-9]+' "$dir/build.log" | grep -o -E '[0-9]+')

    # The host's digits: the library's own source, built with the system compiler.
    tail -c +17 "$work/data/Mnist/t10k-images.idx3-ubyte" | head -c $((n * 784)) > "$dir/images.bin"
    tail -c +9 "$work/data/Mnist/t10k-labels.idx1-ubyte" | head -c "$n" | od -An -v -tu1 -w1 | tr -d ' ' > "$dir/labels.txt"
    bash "$root/scripts/device/host_outputs.sh" "$lib/src" "$dir/images.bin" > "$dir/host.txt"

    # A guard against a hang, well above Algorithm-1's 16 s per image at P = 25, which grows as P²
    # (Algorithm-4 and Algorithm-2 take a tenth of that).
    local P seconds
    P=$(awk '/^#define QUORBEL_P / { print $3 }' "$lib/src/quorbel_network.h")
    seconds=$((n * (P * P / 20 + 10) + 10))
    if ! "$work/avr-serial" "$mcu" "$dir/build/Classify.ino.elf" " correct" "$seconds" "$ram" \
            > "$dir/serial.txt" 2> "$dir/run.log"; then
        echo "arduino-check: the $board's run failed: $(tail -n 1 "$dir/run.log")" >&2
        return 1
    fi
    tr -d '\r' < "$dir/serial.txt" | sed -n -E 's/^image ([0-9]+): digit ([0-9]), label ([0-9]), ([0-9]+) us$/\1 \2 \3 \4/p' > "$dir/lines.txt"
    local agree right shown micros last stack
    stack=$(awk '/^stack/ { print $2 }' "$dir/run.log")
    agree=$(paste -d' ' "$dir/lines.txt" "$dir/host.txt" | awk '$1 == NR && $2 == $5 { n++ } END { print n + 0 }')
    right=$(awk '$2 == $3 { n++ } END { print n + 0 }' "$dir/lines.txt")
    shown=$(paste -d' ' "$dir/lines.txt" "$dir/labels.txt" | awk '$3 == $5 { n++ } END { print n + 0 }')
    micros=$(awk '{ s += $4 } END { if (NR) printf "%.1f", s / NR / 1000 }' "$dir/lines.txt")
    last=$(tr -d '\r' < "$dir/serial.txt" | tail -n 1)
    echo "| $board | $algorithm | $flash | $((ram + stack)) ($ram + $stack) | $(wc -l < "$dir/lines.txt") of $n | $agree | $right | $micros |"
    if [[ -z $stack ]] || (( ram + stack >= ram_has )); then
        echo "arduino-check: on the $board the stack ran into the static data (RAM $ram_has bytes)" >&2
        return 1
    fi
    if (( agree != n || shown != n )) || [[ $last != "$right of $n correct" ]]; then
        echo "arduino-check: the $board's serial output does not agree with the host:" >&2
        tr -d '\r' < "$dir/serial.txt" >&2
        echo "the host's digits: $(tr '\n' ' ' < "$dir/host.txt")" >&2
        return 1
    fi
}
check "Uno" arduino:avr:uno atmega328p 2048 4 "$images" || status=1
check "Mega 2560" arduino:avr:mega:cpu=atmega2560 atmega2560 8192 2 "$images_mega" || status=1
exit $status
