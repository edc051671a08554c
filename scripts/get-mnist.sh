#!/usr/bin/env bash
# Prepares a data folder for Quorbel: DATA_FOLDER/Mnist/ with the four IDX files
# under the names the program opens, and DATA_FOLDER/VMproect/T-pattern-3.VM with
# the identity T-pattern (x running fastest) when that file is not there yet.
# Run Quorbel with DATA_FOLDER as its working directory.
#
#   scripts/get-mnist.sh DATA_FOLDER              download the original MNIST files
#   scripts/get-mnist.sh --from DIR DATA_FOLDER   take them from a local copy in DIR
#   scripts/get-mnist.sh --fashion DATA_FOLDER    Fashion-MNIST from Debian's
#                                                 dataset-fashion-mnist package
#   scripts/get-mnist.sh --originals [--from DIR] FOLDER
#                                                 only the four files, uncompressed,
#                                                 under their original names in FOLDER
#                                                 (the form --from reads; the per-user
#                                                 cache of scripts/find-mnist.sh)
#   scripts/get-mnist.sh --verify FOLDER          checks the four files of FOLDER (as
#                                                 --originals leaves them) against their
#                                                 sums, removes each that is damaged, and
#                                                 fails when one was missing or damaged
#
# DIR holds the files under their original names, gzip-compressed or not:
# train-images-idx3-ubyte(.gz), train-labels-idx1-ubyte(.gz),
# t10k-images-idx3-ubyte(.gz), t10k-labels-idx1-ubyte(.gz).
#
# Every uncompressed file is checked against its known SHA-256. Files are written
# under a temporary name and renamed only once they check out, so a final name
# never holds a partial or wrong file. A file already in place with the right sum
# is kept. The T-pattern is written by quorbel-tpattern (found through
# $QUORBEL_TPATTERN, the build folder or PATH).
set -euo pipefail

usage() {
    echo "usage: $0 [--originals] [--from DIR | --fashion] DATA_FOLDER | --verify FOLDER" >&2
    exit 2
}

source_dir=""
fashion=0
originals=0
verify=0
while [[ $# -gt 0 ]]; do
    case "$1" in
        --verify)
            verify=1
            originals=1
            shift
            ;;
        --from)
            [[ $# -ge 2 ]] || usage
            source_dir=$2
            shift 2
            ;;
        --fashion)
            fashion=1
            shift
            ;;
        --originals)
            originals=1
            shift
            ;;
        -h | --help) usage ;;
        -*) echo "unknown option $1" >&2; usage ;;
        *) break ;;
    esac
done
[[ $# -eq 1 ]] || usage
data_folder=$1
[[ -n "$source_dir" && $fashion -eq 1 ]] && { echo "--from and --fashion exclude each other" >&2; usage; }

# Original name, the name the program opens, SHA-256 of the uncompressed file.
mnist_files=(
    "train-images-idx3-ubyte train-images.idx3-ubyte ba891046e6505d7aadcbbe25680a0738ad16aec93bde7f9b65e87a2fc25776db"
    "train-labels-idx1-ubyte train-labels.idx1-ubyte 65a50cbbf4e906d70832878ad85ccda5333a97f0f4c3dd2ef09a8a9eef7101c5"
    "t10k-images-idx3-ubyte t10k-images.idx3-ubyte 0fa7898d509279e482958e8ce81c8e77db3f2f8254e26661ceb7762c4d494ce7"
    "t10k-labels-idx1-ubyte t10k-labels.idx1-ubyte ff7bcfd416de33731a308c3f266cc351222c34898ecbeaf847f06e48f7ec33f2"
)
fashion_files=(
    "train-images-idx3-ubyte train-images.idx3-ubyte c59f468a2f672dc815687fe0f83887768d799fd8a3f3276145d20f83aa44d888"
    "train-labels-idx1-ubyte train-labels.idx1-ubyte bad3541b69d912435c50bb6ba87bec294ff4f6a2e1246121d8633921760443d9"
    "t10k-images-idx3-ubyte t10k-images.idx3-ubyte 5b4141f0afbad91edebe8549f8fcffe087ea10ca49f1dbef5c9a5cd8815ce37b"
    "t10k-labels-idx1-ubyte t10k-labels.idx1-ubyte 0402a96d92fd2663957122ceb108a494c5af83dab82d92729df917d7dec38c34"
)
# Public mirrors of the original gzip files, tried in this order.
mirrors=(
    "https://ossci-datasets.s3.amazonaws.com/mnist"
    "https://storage.googleapis.com/cvdf-datasets/mnist"
    "http://yann.lecun.com/exdb/mnist"
)
fashion_package_dir=/usr/share/datasets/fashion-mnist

for tool in sha256sum gzip; do
    command -v "$tool" > /dev/null || { echo "this script needs $tool" >&2; exit 1; }
done

files=("${mnist_files[@]}")
if [[ $fashion -eq 1 ]]; then
    files=("${fashion_files[@]}")
    source_dir=$fashion_package_dir
    if [[ ! -d "$source_dir" ]]; then
        echo "Fashion-MNIST is not installed: $source_dir is missing." >&2
        echo "Install it with: apt-get install dataset-fashion-mnist" >&2
        exit 1
    fi
fi
if [[ -n "$source_dir" && ! -d "$source_dir" ]]; then
    echo "no folder $source_dir" >&2
    exit 1
fi

mnist_dir=$data_folder/Mnist
[[ $originals -eq 1 ]] && mnist_dir=$data_folder

if [[ $verify -eq 1 ]]; then
    damaged=0
    for entry in "${files[@]}"; do
        read -r original name expected <<< "$entry"
        if [[ ! -f "$mnist_dir/$original" ]]; then
            echo "FAILED $original: missing from $mnist_dir" >&2
            damaged=1
        elif [[ "$(sha256sum "$mnist_dir/$original" | cut -d' ' -f1)" != "$expected" ]]; then
            rm -f -- "$mnist_dir/$original"
            echo "FAILED $original: damaged in $mnist_dir (its SHA-256 is not the file's), so removed" >&2
            damaged=1
        fi
    done
    exit $damaged
fi

# The folder is made and tried first, so that a folder that cannot take the files
# is named as the cause, not the files that were to go there.
reason=$(mkdir -p -- "$mnist_dir" 2>&1) || { echo "FAILED $mnist_dir: the folder cannot be made (${reason##*: })" >&2; exit 1; }
probe=$mnist_dir/.write-test.$$
reason=$( { : > "$probe"; } 2>&1) || { echo "FAILED $mnist_dir: the folder cannot be written (${reason##*: })" >&2; exit 1; }
rm -f -- "$probe"

temporaries=()
cleanup() {
    local t
    for t in "${temporaries[@]+"${temporaries[@]}"}"; do rm -f -- "$t"; done
}
trap cleanup EXIT

sum_of() { sha256sum "$1" | cut -d' ' -f1; }

# Why the write of TARGET failed, from the message of the tool that wrote it (its
# last part is the system's reason, such as "No space left on device").
write_failure() {  # TARGET MESSAGE
    echo "cannot write into ${1%/*} (${2##*: })"
}

# Uncompresses SOURCE into TARGET; on failure says whether the source or the write failed.
gunzip_into() {  # SOURCE TARGET
    local message
    message=$(gzip -dc -- "$1" 2>&1 > "$2") && return 0
    if gzip -t -- "$1" 2> /dev/null; then write_failure "$2" "$message"; else echo "$1: not a readable gzip file"; fi
    return 1
}

# Puts the uncompressed original file into $1 (a temporary name); says why not on failure.
fetch_local() {
    local original=$1 target=$2 message
    if [[ -f "$source_dir/$original.gz" ]]; then
        gunzip_into "$source_dir/$original.gz" "$target" || return 1
    elif [[ -f "$source_dir/$original" ]]; then
        [[ -r "$source_dir/$original" ]] || { echo "$source_dir/$original: cannot be read"; return 1; }
        message=$(cp -- "$source_dir/$original" "$target" 2>&1) || { write_failure "$target" "$message"; return 1; }
    else
        echo "missing from $source_dir: $original.gz or $original"
        return 1
    fi
}

fetch_download() {
    local original=$1 target=$2 mirror
    command -v curl > /dev/null || { echo "curl is needed to download $original.gz"; return 1; }
    local status reason
    for mirror in "${mirrors[@]}"; do
        status=0
        curl -fsSL --connect-timeout 20 --retry 2 -o "$target.gz" "$mirror/$original.gz" 2> /dev/null || status=$?
        if [[ $status == 23 ]]; then  # curl's "write error": no mirror can help
            rm -f -- "$target.gz"
            echo "cannot write into ${target%/*} (the download could not be written: is the disk full?)"
            return 1
        fi
        if [[ $status == 0 ]]; then
            if reason=$(gunzip_into "$target.gz" "$target"); then
                rm -f -- "$target.gz"
                return 0
            fi
            [[ $reason == "cannot write "* ]] && { rm -f -- "$target.gz"; echo "$reason"; return 1; }
            echo "  $mirror/$original.gz is not a valid gzip file; trying the next mirror" >&2
        fi
    done
    rm -f -- "$target.gz"
    echo "cannot download $original.gz from any mirror (${mirrors[*]}); give a local copy with --from DIR"
    return 1
}

failures=0
for entry in "${files[@]}"; do
    read -r original name expected <<< "$entry"
    [[ $originals -eq 1 ]] && name=$original
    final=$mnist_dir/$name
    if [[ -f "$final" && "$(sum_of "$final")" == "$expected" ]]; then
        echo "$final: already in place"
        continue
    fi
    temporary=$mnist_dir/.$name.part.$$
    temporaries+=("$temporary" "$temporary.gz")
    if [[ -n "$source_dir" ]]; then
        reason=$(fetch_local "$original" "$temporary") || { echo "FAILED $name: $reason" >&2; failures=$((failures + 1)); rm -f -- "$temporary"; continue; }
    else
        reason=$(fetch_download "$original" "$temporary") || { echo "FAILED $name: $reason" >&2; failures=$((failures + 1)); rm -f -- "$temporary"; continue; }
    fi
    actual=$(sum_of "$temporary")
    if [[ "$actual" != "$expected" ]]; then
        echo "FAILED $name: wrong contents (SHA-256 $actual, expected $expected)" >&2
        rm -f -- "$temporary"
        failures=$((failures + 1))
        continue
    fi
    mv -f -- "$temporary" "$final"
    echo "$final: ok"
done

if [[ $failures -gt 0 ]]; then
    echo "$failures of ${#files[@]} data files are missing or wrong in $mnist_dir" >&2
    exit 1
fi
if [[ $originals -eq 1 ]]; then
    echo "The four files are ready in $mnist_dir"
    exit 0
fi

table=$data_folder/VMproect/T-pattern-3.VM
if [[ -e "$table" ]]; then
    echo "$table: already there, kept"
else
    mkdir -p "$data_folder/VMproect"
    script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    tpattern=${QUORBEL_TPATTERN:-}
    if [[ -z "$tpattern" ]]; then
        for candidate in "$script_dir/../build/release/data/quorbel-tpattern" "$(command -v quorbel-tpattern || true)"; do
            if [[ -n "$candidate" && -x "$candidate" ]]; then
                tpattern=$candidate
                break
            fi
        done
    fi
    if [[ -z "$tpattern" || ! -x "$tpattern" ]]; then
        echo "cannot write $table: quorbel-tpattern not found; build the project first" >&2
        echo "(cmake --preset release && cmake --build --preset release) or set QUORBEL_TPATTERN" >&2
        exit 1
    fi
    "$tpattern" identity -o "$table"
    echo "$table: identity T-pattern written"
fi
echo "Data folder ready: run Quorbel in $data_folder"
