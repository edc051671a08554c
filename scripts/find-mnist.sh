#!/usr/bin/env bash
# Finds the real MNIST files and prints the folder that holds them: the four
# files under their original names (train-images-idx3-ubyte and so on, gzip or
# plain), the form that scripts/get-mnist.sh --from reads. The one lookup of the
# project: the tests, the benchmarks, the screenshots, memcheck and run.sh all
# take the files from the folder it prints. It tries, in this order:
#   1. $QUORBEL_MNIST_FROM, a local copy: its files are checked and copied into
#      the cache, and the cache is printed;
#   2. ../shared/data/mnist beside the project;
#   3. the per-user cache, ${XDG_CACHE_HOME:-$HOME/.cache}/quorbel/mnist;
#   4. a download into that cache with scripts/get-mnist.sh.
# The cache only ever holds files under their final names once their SHA-256
# has checked out (get-mnist.sh renames them into place), so a complete cache is
# taken as it is.
#
#   scripts/find-mnist.sh [--no-download]
#
# Prints the folder on stdout and nothing else. When no way gives the files, it
# says why in one line on stderr and exits 1.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quorbel/mnist

download=1
case ${1:-} in
    "") ;;
    --no-download) download=0 ;;
    *) echo "usage: $0 [--no-download]" >&2; exit 2 ;;
esac

complete() {  # FOLDER: holds each of the four files, gzip or plain
    local name
    for name in train-images-idx3-ubyte train-labels-idx1-ubyte t10k-images-idx3-ubyte t10k-labels-idx1-ubyte; do
        [[ -f $1/$name.gz || -f $1/$name ]] || return 1
    done
}

# Fills the cache with get-mnist.sh (its arguments before the folder); its
# report is shown only when it fails, without its hint of get-mnist.sh's own
# --from: the callers of this lookup take a local copy as QUORBEL_MNIST_FROM.
fill_cache() {
    local report
    if report=$(bash "$root/scripts/get-mnist.sh" --originals "$@" "$cache" 2>&1); then
        return 0
    fi
    grep -m1 '^FAILED' <<< "$report" | sed 's/^FAILED /find-mnist: /; s/; give a local copy with --from DIR$//' >&2 || true
    return 1
}

if [[ -n ${QUORBEL_MNIST_FROM:-} ]]; then
    fill_cache --from "$QUORBEL_MNIST_FROM" || {
        echo "find-mnist: QUORBEL_MNIST_FROM=$QUORBEL_MNIST_FROM does not hold the four MNIST files" >&2
        exit 1
    }
    echo "$cache"
    exit 0
fi

shared=$(realpath -m "$root/../shared/data/mnist")
if complete "$shared"; then
    echo "$shared"
    exit 0
fi

if complete "$cache"; then
    echo "$cache"
    exit 0
fi

if (( ! download )); then
    echo "find-mnist: no MNIST files (QUORBEL_MNIST_FROM is not set, no $shared, no $cache)" >&2
    exit 1
fi
echo "find-mnist: downloading MNIST into $cache" >&2
fill_cache || {
    echo "find-mnist: no MNIST files: QUORBEL_MNIST_FROM is not set, there is no $shared, and the download into $cache failed; name a local copy of the four files with QUORBEL_MNIST_FROM=DIR" >&2
    exit 1
}
echo "$cache"
