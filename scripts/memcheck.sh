#!/usr/bin/env bash
# Runs quorbel-run under Valgrind's memcheck: one small complete experiment on the
# real MNIST (P 2, one epoch, all three tests), then runs that end at bad input -
# a training image file cut short, a training label of 10, a T-pattern of 785
# pairs and one with a bad number - so the error paths are checked too. Any
# invalid read or write, any use of an undefined value and any definite leak
# fails the script; so does a run that does not end as it must.
#
#   scripts/memcheck.sh [BUILD_FOLDER]     (default build/release, built by scripts/test.sh)
#
# The MNIST files come from $QUORBEL_MNIST_DIR, the folder a build found, or else
# from the folder scripts/find-mnist.sh finds (scripts/get-mnist.sh checks their sums).
#
# Valgrind works the x87 extended arithmetic in double precision, so the
# accuracies under it can differ a little from a native run; only the memory is
# checked here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/release}")
run=$build/app/runner/quorbel-run
tpattern=$build/data/quorbel-tpattern
[[ -x $run && -x $tpattern ]] || { echo "memcheck: build the project in $build first" >&2; exit 1; }
command -v valgrind > /dev/null || { echo "memcheck: needs valgrind" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
data=$work/data
mnist=${QUORBEL_MNIST_DIR:-$(bash "$root/scripts/find-mnist.sh")}
QUORBEL_TPATTERN=$tpattern bash "$root/scripts/get-mnist.sh" --from "$mnist" "$data" > /dev/null

# Valgrind's own status for an error, apart from the runner's 1 for an incomplete run.
valgrind_error=97
failed=0
check() {  # NAME EXPECTED_STATUS EXPECTED_STDERR_TEXT FOLDER ARGS...
    local name=$1 expected=$2 text=$3 folder=$4
    shift 4
    local status=0 start=$SECONDS
    valgrind --tool=memcheck --error-exitcode=$valgrind_error --leak-check=full --errors-for-leak-kinds=definite \
        --show-leak-kinds=definite --log-file="$work/$name.valgrind" \
        "$run" --workdir "$folder" --no-pause --seed 1 --P 2 --epochs 1 "$@" > "$work/$name.out" 2> "$work/$name.err" ||
        status=$?
    if (( status == expected )) && grep -qF -- "$text" "$work/$name.err"; then
        echo "memcheck: $name: clean, status $status ($((SECONDS - start)) s)"
    else
        failed=1
        if (( status == valgrind_error )); then
            echo "memcheck: $name: Valgrind found errors:" >&2
            cat "$work/$name.valgrind" >&2
        else
            echo "memcheck: $name: status $status (expected $expected and \"$text\" on stderr); its stderr ends:" >&2
            tail -5 "$work/$name.err" >&2
        fi
    fi
}

# A data folder beside the good one, with links to its files but for FILE, which
# the caller writes.
damaged() {  # NAME FILE; prints the folder
    local folder=$work/$1
    mkdir -p "$folder/Mnist" "$folder/VMproect"
    for f in "$data"/Mnist/*; do ln -s "$f" "$folder/Mnist/"; done
    ln -s "$data/VMproect/T-pattern-3.VM" "$folder/VMproect/"
    rm "$folder/Mnist/$2"
    echo "$folder"
}

check complete-run 0 "Test (Algorithm-1): done" "$data"

short=$(damaged short train-images.idx3-ubyte)
head -c 20000000 "$data/Mnist/train-images.idx3-ubyte" > "$short/Mnist/train-images.idx3-ubyte"
check short-image-file 1 "Stream read error." "$short"

label=$(damaged label train-labels.idx1-ubyte)
labels=$data/Mnist/train-labels.idx1-ubyte
{ head -c 1000 "$labels"; printf '\012'; tail -c +1002 "$labels"; } > "$label/Mnist/train-labels.idx1-ubyte"
check label-10 1 "Label 10 of item 993 in file" "$label"

{ echo 785; tail -n +2 "$data/VMproect/T-pattern-3.VM"; echo "1 1"; } > "$data/VMproect/Long.VM"
check table-of-785 1 "The count 785 in the T-pattern file" "$data" --tpattern Long

printf '784\n1 1\n2 x\n' > "$data/VMproect/Letters.VM"
check bad-number 1 "Invalid numeric input." "$data" --tpattern Letters

exit $failed
