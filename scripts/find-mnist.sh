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
# has checked out (get-mnist.sh renames them into place); a cache found complete
# is checked against the sums again all the same (a fraction of a second), and a
# damaged file in it is removed, then fetched again where a way is left.
# With neither XDG_CACHE_HOME nor HOME set there is no cache: only 1 and 2 remain.
#
#   scripts/find-mnist.sh [--no-download]
#
# Prints the folder on stdout and nothing else. When no way gives the files, it
# says why in one line on stderr and exits 1.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=""
if [[ -n ${XDG_CACHE_HOME:-} ]]; then
    cache=$XDG_CACHE_HOME/quorbel/mnist
elif [[ -n ${HOME:-} ]]; then
    cache=$HOME/.cache/quorbel/mnist
fi
no_cache="neither XDG_CACHE_HOME nor HOME is set, so there is no per-user cache"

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

# Runs get-mnist.sh (its arguments before the cache folder); when it fails, its
# first FAILED line, which names the cause, is in $failure, without its hint of
# get-mnist.sh's own --from: the callers of this lookup take a local copy as
# QUORBEL_MNIST_FROM.
failure=""
get_mnist() {
    local report
    failure=""
    if report=$(bash "$root/scripts/get-mnist.sh" "$@" "$cache" 2>&1); then
        return 0
    fi
    failure=$(grep -m1 '^FAILED' <<< "$report" | sed 's/^FAILED //; s/; give a local copy with --from DIR$//') || true
    return 1
}

if [[ -n ${QUORBEL_MNIST_FROM:-} ]]; then
    [[ -n $cache ]] || { echo "find-mnist: QUORBEL_MNIST_FROM is set, but $no_cache to copy it into" >&2; exit 1; }
    get_mnist --originals --from "$QUORBEL_MNIST_FROM" || {
        echo "find-mnist: ${failure:-QUORBEL_MNIST_FROM=$QUORBEL_MNIST_FROM does not hold the four MNIST files}" >&2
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

if [[ -z $cache ]]; then
    echo "find-mnist: no MNIST files: QUORBEL_MNIST_FROM is not set, there is no $shared, and $no_cache" >&2
    exit 1
fi

damage=""
if complete "$cache"; then
    if get_mnist --verify; then
        echo "$cache"
        exit 0
    fi
    damage=" ($failure)"
fi

if (( ! download )); then
    echo "find-mnist: no MNIST files (QUORBEL_MNIST_FROM is not set, no $shared, no usable $cache$damage)" >&2
    exit 1
fi
echo "find-mnist: downloading MNIST into $cache$damage" >&2
get_mnist --originals || {
    echo "find-mnist: no MNIST files: QUORBEL_MNIST_FROM is not set, there is no $shared, and the download into $cache failed ($failure); name a local copy of the four files with QUORBEL_MNIST_FROM=DIR" >&2
    exit 1
}
echo "$cache"
