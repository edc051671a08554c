#!/usr/bin/env bash
# Which network for my device: trains a network for every P and seed asked
# for, in a device's own arithmetic (float, exact on every device here), or
# reuses one saved before, runs scripts/device-check.sh on each (every
# algorithm, a short fixed set of the first test images) and joins the results
# into one CSV, a Markdown table and three plots (scripts/device-sweep.py).
#
#   scripts/device-sweep.sh --out DIR [--P LIST] [--seeds LIST] [--epochs N]
#                           [--arithmetics LIST] [--devices LIST] [--images N]
#                           [--images-alg1 N] [--networks DIR] [--jobs N]
#
#   --out DIR           the folder of the results: device-sweep.csv, device-sweep.md,
#                       the plots, networks/ and checks/ (each device check's CSV
#                       and table); written in a new folder beside DIR that takes
#                       its place at the end, so that a sweep that fails leaves
#                       DIR as it was
#   --P LIST            hidden neurons, comma-separated, each 1 to 200
#                       (default 10,25,50,100,200)
#   --seeds LIST        seeds of W2's start values (default 1); the CSV gives the
#                       accuracy's mean and spread over them
#   --epochs N          training epochs (default 20, quorbel-run's)
#   --arithmetics LIST  float (default) and double: what the networks are trained
#                       in and exported to, so that every device computes the
#                       program's outputs bit for bit; double runs on the Cortex-M
#                       boards only (the AVR's double has 32 bits)
#   --devices LIST      ATmega328P,ATmega2560,LM3S6965,STM32F405 (default: all)
#   --images N          test images per device for Algorithm-2 and up (default 20)
#   --images-alg1 N     test images for Algorithm-1, which regenerates every
#                       weight: some 2 minutes of simulation an image on an AVR
#                       at P = 200 (default 1)
#   --networks DIR      reuse the networks saved in DIR (as P25-seed1-float.json)
#                       that were trained for --epochs, and train the others
#                       (default: DIR/networks of --out, from a sweep made there
#                       before)
#   --jobs N            trainings and simulations side by side (default: nproc)
#
# The MNIST files, quorbel-run and quorbel-export are found as device-check.sh
# finds them ($QUORBEL_MNIST_DIR, $QUORBEL_RUN, $QUORBEL_EXPORT, the build
# folder or PATH); it installs the simulators and cross-compilers when run as
# root, and otherwise names the Debian packages it needs.
#
# Exit status: 0 written; 1 a training, a device check or the report failed
# (DIR is then as it was); 2 bad command line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    echo "usage: $0 --out DIR [--P LIST] [--seeds LIST] [--epochs N] [--arithmetics LIST] [--devices LIST]" \
         "[--images N] [--images-alg1 N] [--networks DIR] [--jobs N]" >&2
    exit 2
}
bad() { echo "device-sweep: $*" >&2; usage; }

out="" networks="" epochs=20 images=20 images_alg1=1
P_list=(10 25 50 100 200) seeds=(1) arithmetics=(float)
all_devices=(ATmega328P ATmega2560 LM3S6965 STM32F405)
devices=("${all_devices[@]}")
jobs=$(nproc 2> /dev/null || echo 4)

whole() { [[ $1 =~ ^[0-9]+$ ]] && (( ${#1} <= 10 )); }  # a whole number that the shell's arithmetic holds
split() { [[ -n $1 && $1 != *,,* && $1 != ,* && $1 != *, ]] || bad "$2 needs a comma-separated list, not '$1'"; echo "${1//,/ }"; }
while [[ $# -gt 0 ]]; do
    [[ $1 == -h || $1 == --help ]] && usage
    [[ $1 == --* ]] || bad "unexpected argument '$1'"
    [[ $# -ge 2 ]] || bad "$1 needs a value"
    option=$1 value=$2
    shift 2
    case $option in
        --out) out=$value ;;
        --networks) networks=$value ;;
        --P)
            list=$(split "$value" --P) || exit 2; read -r -a P_list <<< "$list"
            for P in "${P_list[@]}"; do
                whole "$P" && (( P >= 1 && P <= 200 )) || bad "--P takes hidden neurons from 1 to 200, not '$P'"
            done ;;
        --seeds)
            list=$(split "$value" --seeds) || exit 2; read -r -a seeds <<< "$list"
            for seed in "${seeds[@]}"; do
                whole "$seed" && (( seed <= 4294967295 )) || bad "--seeds takes seeds from 0 to 4294967295, not '$seed'"
            done ;;
        --arithmetics)
            list=$(split "$value" --arithmetics) || exit 2; read -r -a arithmetics <<< "$list"
            for a in "${arithmetics[@]}"; do
                [[ $a == float || $a == double ]] ||
                    bad "--arithmetics takes float and double, the devices' own, not '$a' (an x87 network's device" \
                        "exports are approximations: scripts/device-check.sh shows them)"
            done ;;
        --devices)
            list=$(split "$value" --devices) || exit 2; read -r -a devices <<< "$list"
            for device in "${devices[@]}"; do
                [[ " ${all_devices[*]} " == *" $device "* ]] ||
                    bad "unknown device '$device': the devices are ${all_devices[*]}"
            done ;;
        --epochs) whole "$value" && (( value >= 1 )) || bad "--epochs takes a whole number of at least 1, not '$value'"
                  epochs=$value ;;
        --images) whole "$value" && (( value >= 1 && value <= 10000 )) || bad "--images takes 1 to 10000, not '$value'"
                  images=$value ;;
        --images-alg1) whole "$value" && (( value >= 1 && value <= 10000 )) ||
                           bad "--images-alg1 takes 1 to 10000, not '$value'"
                       images_alg1=$value ;;
        --jobs) whole "$value" && (( value >= 1 )) || bad "--jobs takes a whole number of at least 1, not '$value'"
                jobs=$value ;;
        *) bad "unknown option $option" ;;
    esac
done
[[ -n $out ]] || bad "--out DIR is missing"
# Double runs on the Cortex-M boards only: a sweep of the AVRs in double alone has nothing to run.
if [[ " ${arithmetics[*]} " != *" float "* && " ${devices[*]} " != *" LM3S6965 "* && " ${devices[*]} " != *" STM32F405 "* ]]; then
    bad "the AVRs run float only: give --arithmetics float, or a Cortex-M device"
fi

# The results replace DIR whole at the end; a DIR that holds anything else than
# a sweep's results is not for replacing.
out=${out%/}
parent=$(dirname -- "$out")
[[ -d $parent ]] || { echo "device-sweep: no folder $parent for $out" >&2; exit 1; }
if [[ -e $out ]]; then
    [[ -d $out ]] || { echo "device-sweep: $out is not a folder" >&2; exit 1; }
    if [[ -n $(ls -A -- "$out") && ! -f $out/device-sweep.csv ]]; then
        echo "device-sweep: $out holds files that are not a device sweep's; name a new folder" >&2
        exit 1
    fi
fi
networks=${networks:-$out/networks}
[[ ! -e $networks || -d $networks ]] || { echo "device-sweep: $networks is not a folder" >&2; exit 1; }

work=$(mktemp -d "$parent/.device-sweep.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
mkdir "$work/networks" "$work/checks"
runner=${QUORBEL_RUN:-$(find "$root/build/release" -name quorbel-run -type f -perm -u+x 2> /dev/null | head -n 1)}
[[ -n $runner ]] || runner=$(command -v quorbel-run || true)
[[ -n $runner && -x $runner ]] || {
    echo "device-sweep: quorbel-run not found; build the project (cmake --preset release &&" \
         "cmake --build --preset release) or set QUORBEL_RUN" >&2
    exit 1
}
export QUORBEL_RUN=$runner
python=/usr/bin/python3  # Debian's, which has Debian's matplotlib
[[ -x $python ]] || python=python3
"$python" -c 'import matplotlib' 2> /dev/null || {
    bash "$root/scripts/install-deps.sh" python3-matplotlib > /dev/null 2>&1 && "$python" -c 'import matplotlib' 2> /dev/null
} || { echo "device-sweep: the plots need matplotlib: install the Debian package python3-matplotlib" >&2; exit 1; }

# --- the networks: reused where saved, else trained, several at once -----
mnist=${QUORBEL_MNIST_DIR:-$(bash "$root/scripts/find-mnist.sh")}
export QUORBEL_MNIST_DIR=$mnist
names=()
for arithmetic in "${arithmetics[@]}"; do
    for P in "${P_list[@]}"; do
        for seed in "${seeds[@]}"; do names+=("P$P-seed$seed-$arithmetic"); done
    done
done
# A saved network is reused when it was trained for the epochs asked for.
to_train=()
for name in "${names[@]}"; do
    if [[ -f $networks/$name.json ]] &&
           grep -q -E "\"epochs_run\"[[:space:]]*:[[:space:]]*$epochs[[:space:]]*[,}]" "$networks/$name.json"; then
        cp -- "$networks/$name.json" "$work/networks/"
    else
        to_train+=("$name")
    fi
done
started=$SECONDS
if (( ${#to_train[@]} > 0 )); then
    echo "device-sweep: $(date +%T) training ${to_train[*]} ($epochs epochs)" >&2
    bash "$root/scripts/get-mnist.sh" --from "$mnist" "$work/data" > /dev/null
    printf '%s\n' "${to_train[@]}" |
        xargs -P "$jobs" -I NAME sh -c '
            name=$1 P=${1#P}; P=${P%%-*}; seed=${1#*-seed}; seed=${seed%%-*}; arithmetic=${1##*-}
            "$2" --workdir "$3/data" --no-pause --P "$P" --seed "$seed" --epochs "$4" --arithmetic "$arithmetic" \
                --algorithms 3 --save-network "$3/networks/$name.json" > "$3/networks/$name.log" 2>&1 ||
                { echo "device-sweep: training $name failed:" >&2; tail -n 3 "$3/networks/$name.log" >&2; exit 255; }
            rm -f -- "$3/networks/$name.log"' train NAME "$runner" "$work" "$epochs" ||
        { echo "device-sweep: a training failed; $out is as it was" >&2; exit 1; }
    rm -rf -- "$work/data"
    echo "device-sweep: $(date +%T) trained in $((SECONDS - started)) s" >&2
fi

# --- the devices: one check per network, several side by side ------------
# A check spends most of its time in its few slow simulations (Algorithm-1 on
# the AVRs), so checks run side by side, each with a share of the jobs, the
# largest P first.
at_once=$(( jobs >= 8 ? jobs / 4 : 1 ))
check_jobs=$(( jobs / at_once ))
check_one() {  # NAME: its table, CSV and log in checks/, and a line in checks/NAME.failed if it failed
    local name=$1
    echo "device-sweep: $(date +%T) checking $name" >&2
    bash "$root/scripts/device-check.sh" "$work/networks/$name.json" --images "$images" \
        --images-alg1 "$images_alg1" --jobs "$check_jobs" --devices "$(IFS=,; echo "${devices[*]}")" \
        --reals "${name##*-}" --csv "$work/checks/$name.csv" > "$work/checks/$name.md" 2> "$work/checks/$name.log" ||
        echo "$?" > "$work/checks/$name.failed"
    echo "device-sweep: $(date +%T) checked $name" >&2
}
while read -r name; do
    while (( $(jobs -rp | wc -l) >= at_once )); do wait -n || true; done
    check_one "$name" &
done < <(printf '%s\n' "${names[@]}" | sort -t P -k 2 -n -r)
wait
for name in "${names[@]}"; do
    if [[ -f $work/checks/$name.failed ]]; then
        # Its messages, and the table's rows, where it got that far.
        grep -v -E '^device-check: [0-9:]{8} (started|ended) ' "$work/checks/$name.log" >&2 || true
        grep -E '^\| (device|ATmega|LM3S|STM32)' "$work/checks/$name.md" >&2 || true
        echo "device-sweep: the device check of $name failed; $out is as it was" >&2
        exit 1
    fi
done

# --- the table and the plots, then the results take DIR's place -----------
"$python" "$root/scripts/device-sweep.py" --checks "$work/checks" --networks "$work/networks" \
    --datasheet "$root/scripts/device/datasheet.csv" --out "$work" ||
    { echo "device-sweep: the report failed; $out is as it was" >&2; exit 1; }
chmod 755 "$work"
if [[ -e $out ]]; then
    mv -- "$out" "$work.old"
    mv -- "$work" "$out"
    rm -rf -- "$work.old"
else
    mv -- "$work" "$out"
fi
trap - EXIT
echo "device-sweep: $(date +%T) wrote $out/device-sweep.csv, device-sweep.md and the plots ($((SECONDS - started)) s)" >&2
