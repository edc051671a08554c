#!/usr/bin/env bash
# scripts/find-mnist.sh in a project folder of its own (a copy of scripts/), so
# that what lies beside it and the per-user cache are the test's to set.
#
#   find_mnist_test.sh order              which source wins, with stand-in files
#   find_mnist_test.sh copy MNIST_FOLDER  a local copy with the real files is
#                                         checked into the cache, then found there
set -euo pipefail
[[ $# -ge 1 ]] || { echo "usage: $0 order | copy MNIST_FOLDER" >&2; exit 2; }
scripts=$(cd "$(dirname "$0")/../scripts" && pwd)
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
mkdir -p "$work/project/scripts" "$work/home"
cp "$scripts/find-mnist.sh" "$scripts/get-mnist.sh" "$work/project/scripts/"
shared=$work/shared/data/mnist
cache=$work/home/.cache/quorbel/mnist
names=(train-images-idx3-ubyte train-labels-idx1-ubyte t10k-images-idx3-ubyte t10k-labels-idx1-ubyte)
failed=0

# look_up_with [VAR=VALUE...]: runs the lookup in $work with only the variables
# given (of XDG_CACHE_HOME, QUORBEL_MNIST_FROM and HOME); sets $out, $err, $status.
look_up_with() {
    status=0
    out=$(cd "$work" && env -u XDG_CACHE_HOME -u QUORBEL_MNIST_FROM -u HOME "$@" \
        bash "$work/project/scripts/find-mnist.sh" --no-download 2> "$work/err") || status=$?
    err=$(cat "$work/err")
}
look_up() { look_up_with HOME="$work/home" "$@"; }  # as a user with the test's home
said() {  # WHAT TEXT: stderr holds TEXT
    [[ $err == *"$2"* ]] || { echo "FAILED: $1: stderr does not say '$2': $err" >&2; failed=1; }
}
expect() {  # WHAT EXPECTED_STATUS EXPECTED_STDOUT
    if [[ $status == "$2" && $out == "$3" ]]; then
        echo "ok: $1"
    else
        echo "FAILED: $1: status $status, stdout '$out' (expected $2, '$3'); stderr: $err" >&2
        failed=1
    fi
}
stand_ins() {  # FOLDER [SUFFIX]: the four names, with contents that are not MNIST
    mkdir -p "$1"
    for name in "${names[@]}"; do echo "not $name" > "$1/$name${2:-}"; done
}
final_names_in_cache() { ls "$cache" 2> /dev/null | wc -l; }  # ls leaves out the hidden temporaries

case $1 in
order)
    look_up
    expect "nothing anywhere: a failure, one line saying why" 1 ""
    [[ $(wc -l <<< "$err") == 1 ]] || { echo "FAILED: the failure takes more than one line: $err" >&2; failed=1; }

    stand_ins "$cache"
    look_up
    expect "only a damaged cache: a failure" 1 ""
    said "only a damaged cache" "${names[0]}: damaged in $cache (its SHA-256 is not the file's), so removed"
    if [[ $(final_names_in_cache) != 0 ]]; then
        echo "FAILED: damaged files stay in the cache: $(ls -A "$cache")" >&2
        failed=1
    fi

    stand_ins "$shared" .gz
    look_up
    expect "../shared beside the project comes before the cache" 0 "$shared"
    look_up_with
    expect "../shared with HOME unset" 0 "$shared"

    # Each of the four files missing in turn, beside the project and in the cache;
    # a folder of plain and gzip files mixed is complete.
    # (The cache's stand-ins are damaged: reaching them shows ../shared passed over.)
    for missing in "${names[@]}"; do
        stand_ins "$shared" .gz
        rm -f "$shared/$missing.gz"
        stand_ins "$cache"
        look_up
        expect "../shared without $missing is passed over" 1 ""
        said "../shared without $missing is passed over" "damaged in $cache"
        rm -rf "$cache"
        stand_ins "$cache"
        rm -f "$cache/$missing"
        look_up
        expect "../shared and the cache without $missing: nothing found" 1 ""
        rm -rf "$cache"
    done
    stand_ins "$shared" .gz
    rm -f "$shared/${names[3]}.gz"
    echo "not ${names[3]}" > "$shared/${names[3]}"
    look_up
    expect "../shared with one plain file among the gzip ones" 0 "$shared"
    rm -f "$shared/${names[3]}"
    look_up
    expect "an incomplete ../shared is passed over" 1 ""
    said "an incomplete ../shared is passed over" "no MNIST files (QUORBEL_MNIST_FROM is not set, no $shared"

    look_up_with
    expect "HOME unset, nothing anywhere" 1 ""
    said "HOME unset" "neither XDG_CACHE_HOME nor HOME is set, so there is no per-user cache"
    [[ $err != *unbound* && ! -e $work/.cache ]] || { echo "FAILED: HOME unset: $err" >&2; failed=1; }

    # A cache folder that cannot be made is the cause, not the good files to go there.
    mkdir -p "$work/home-with-file"
    echo "a file" > "$work/home-with-file/.cache"
    stand_ins "$work/good"
    gzip "$work/good/"*
    look_up_with HOME="$work/home-with-file" QUORBEL_MNIST_FROM="$work/good"
    expect "a cache folder that cannot be made" 1 ""
    said "a cache folder that cannot be made" \
        "find-mnist: $work/home-with-file/.cache/quorbel/mnist: the folder cannot be made (Not a directory)"

    rm -rf "$cache"
    stand_ins "$work/copy" .gz
    look_up QUORBEL_MNIST_FROM="$work/copy"
    expect "a named copy with wrong files fails, whatever else there is" 1 ""
    if [[ $(final_names_in_cache) != 0 ]]; then
        echo "FAILED: wrong files reached the cache under a final name: $(ls -A "$cache")" >&2
        failed=1
    fi

    # No mirror answers (a curl that cannot connect): the hint names the
    # variable these scripts take, not an option of get-mnist.sh.
    mkdir -p "$work/bin"
    printf '#!/bin/sh\nexit 7\n' > "$work/bin/curl"
    chmod +x "$work/bin/curl"
    status=0
    err=$(env -u XDG_CACHE_HOME -u QUORBEL_MNIST_FROM HOME="$work/home" PATH="$work/bin:$PATH" \
        bash "$work/project/scripts/find-mnist.sh" 2>&1 > /dev/null) || status=$?
    if [[ $status == 1 && $err == *"QUORBEL_MNIST_FROM=DIR"* && $err != *"--from"* ]]; then
        echo "ok: a failed download names QUORBEL_MNIST_FROM"
    else
        echo "FAILED: a failed download: status $status; stderr: $err" >&2
        failed=1
    fi
    ;;
copy)
    [[ $# -eq 2 ]] || { echo "usage: $0 copy MNIST_FOLDER" >&2; exit 2; }
    stand_ins "$shared" .gz  # a named copy comes first, before ../shared
    look_up QUORBEL_MNIST_FROM="$2"
    expect "a named copy is checked into the cache" 0 "$cache"
    [[ $(final_names_in_cache) == 4 ]] || { echo "FAILED: the cache holds $(ls -A "$cache")" >&2; failed=1; }
    rm -rf "$work/shared"
    look_up
    expect "then nothing named: the cache" 0 "$cache"

    # One byte changed in the cache: the file is removed, the others stay, and
    # the copy named again brings it back.
    printf 'X' | dd of="$cache/${names[1]}" bs=1 seek=100 conv=notrunc status=none
    look_up
    expect "a damaged file in the cache" 1 ""
    said "a damaged file in the cache" "${names[1]}: damaged in $cache"
    [[ $(final_names_in_cache) == 3 && ! -e $cache/${names[1]} ]] || { echo "FAILED: the cache holds $(ls -A "$cache")" >&2; failed=1; }
    look_up QUORBEL_MNIST_FROM="$2"
    expect "the damaged file fetched again" 0 "$cache"
    [[ $(final_names_in_cache) == 4 ]] || { echo "FAILED: the cache holds $(ls -A "$cache")" >&2; failed=1; }

    # A write that fails, as on a full disk (here a limit on the size of files):
    # the write is named, not the good copy, and no part of the file is left.
    rm -rf "$cache"
    (trap '' XFSZ; ulimit -f 1000; look_up QUORBEL_MNIST_FROM="$2"; expect "a write that fails" 1 ""
     said "a write that fails" "find-mnist: ${names[0]}: cannot write into $cache (File too large)"
     exit $failed) || failed=1
    if ls -A "$cache" | grep -q -e '^\.' -e "${names[0]}"; then
        echo "FAILED: a failed write left $(ls -A "$cache")" >&2
        failed=1
    fi
    ;;
*) echo "usage: $0 order | copy MNIST_FOLDER" >&2; exit 2 ;;
esac
exit $failed
