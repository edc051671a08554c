#!/usr/bin/env bash
# scripts/test.sh and scripts/run.sh in a project folder of their own (a copy of
# scripts/), as a user with an empty home, with stand-ins for what they call:
# cmake and ctest record their arguments (ctest prints a chosen report and ends
# with a chosen status), install-deps.sh does nothing, nproc says 6 and curl
# reaches no mirror. No build runs; the scripts' own decisions are what is tried.
#
#   setup_scripts_test.sh without-mnist
#       the job count, the skip warning at the end, a failed ctest, and no data
#       folder left behind
#   setup_scripts_test.sh with-mnist MNIST_FOLDER QUORBEL_TPATTERN
#       with the real files named: no warning, and ~/quorbel-data ready
set -uo pipefail
[[ $# -ge 1 ]] || { echo "usage: $0 without-mnist | with-mnist MNIST_FOLDER QUORBEL_TPATTERN" >&2; exit 2; }
scripts=$(cd "$(dirname "$0")/../scripts" && pwd)
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
project=$work/project
mkdir -p "$project/scripts" "$work/home" "$work/bin"
for script in test.sh run.sh find-mnist.sh get-mnist.sh prepare-data-folder.sh install-programs.sh; do
    cp "$scripts/$script" "$project/scripts/"
done
printf '#!/usr/bin/env bash\nexit 0\n' > "$project/scripts/install-deps.sh"
cat > "$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
echo "cmake $*" >> "$STUB_CALLS"
if [[ $1 == --build ]]; then mkdir -p build/release && echo manual > build/release/Operations_manual.pdf; fi
exit 0
STUB
cat > "$work/bin/ctest" <<'STUB'
#!/usr/bin/env bash
echo "ctest $*" >> "$STUB_CALLS"
cat "$STUB_CTEST_REPORT"
exit "$(cat "$STUB_CTEST_STATUS")"
STUB
printf '#!/bin/sh\necho 6\n' > "$work/bin/nproc"
printf '#!/bin/sh\nexit 7\n' > "$work/bin/curl"
chmod +x "$work/bin/"*
export STUB_CALLS=$work/calls STUB_CTEST_REPORT=$work/report STUB_CTEST_STATUS=$work/ctest-status
failed=0

report_with_skips() {
    printf '%s\n' "100% tests passed, 0 tests failed out of 4" "" "The following tests did not run:" \
        $'\t  2 - RealMnist.GoldenRun (Skipped)' $'\t 17 - BadInput.PTexts (Skipped)' $'\t 40 - find_mnist.copy (Disabled)'
}

# run SCRIPT [ENV...] [-- ARG...]: runs it as the user; sets $status and $output
# (stdout and stderr).
run() {
    local script=$1
    shift
    local environment=()
    while [[ $# -gt 0 && $1 != -- ]]; do environment+=("$1"); shift; done
    [[ $# -gt 0 ]] && shift
    : > "$STUB_CALLS"
    status=0
    output=$(env -u XDG_CACHE_HOME -u QUORBEL_MNIST_FROM -u CI -u CMAKE_BUILD_PARALLEL_LEVEL -u QUORBEL_PREFIX \
        HOME="$work/home" PATH="$work/bin:$PATH" "${environment[@]}" bash "$project/scripts/$script" "$@" 2>&1) ||
        status=$?
}
expect() {  # WHAT CONDITION...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what; status $status; calls: $(tr '\n' ';' < "$STUB_CALLS"); output:" >&2
        echo "$output" | tail -n 12 >&2
        failed=1
    fi
}
called() { grep -qxF -- "$1" "$STUB_CALLS"; }
ends_with() { [[ $(tail -n "$1" <<< "$output") == "$2" ]]; }
no_data_folder() { [[ ! -e $work/home/quorbel-data ]]; }

case $1 in
without-mnist)
    report_with_skips > "$work/report"
    echo 0 > "$work/ctest-status"
    warning="test.sh: 3 tests were skipped: they need the real MNIST files, which were not found. To run them, name a local copy of the four files:
  QUORBEL_MNIST_FROM=/path/to/mnist bash scripts/test.sh"

    run test.sh
    expect "test.sh builds and tests with every processor" \
        eval 'called "cmake --build --preset release -j6" && called "ctest --preset release -j6"'
    expect "the skip warning closes test.sh's output" ends_with 2 "$warning"
    expect "without MNIST, test.sh makes no data folder" no_data_folder
    expect "and still succeeds" test "$status" = 0

    run test.sh CMAKE_BUILD_PARALLEL_LEVEL=3
    expect "CMAKE_BUILD_PARALLEL_LEVEL sets the jobs of the build and of ctest" \
        eval 'called "cmake --build --preset release -j3" && called "ctest --preset release -j3"'
    for bad in abc 0 -2 "2 3"; do
        run test.sh CMAKE_BUILD_PARALLEL_LEVEL="$bad"
        expect "CMAKE_BUILD_PARALLEL_LEVEL='$bad' is refused before anything runs" \
            eval '[[ $status == 2 && ! -s $STUB_CALLS && $output == *"is a number of jobs"* ]]'
    done

    echo 8 > "$work/ctest-status"
    run test.sh
    expect "a failed ctest ends test.sh with its status, the warning last, nothing installed" \
        eval '[[ $status == 8 ]] && ends_with 2 "$warning" && ! grep -q "cmake --install" "$STUB_CALLS"'

    run test.sh CI=true
    expect "on CI missing MNIST is an error before the build" eval '[[ $status == 1 && ! -s $STUB_CALLS ]]'

    run run.sh
    expect "run.sh without MNIST fails, says how to name a copy, and leaves no ~/quorbel-data" \
        eval '[[ $status == 1 && $output == *"QUORBEL_MNIST_FROM=/path/to/mnist bash scripts/run.sh"* ]] && no_data_folder'
    run run.sh -- "$work/home/elsewhere/data"
    expect "nor the folder it was given" eval '[[ $status == 1 && ! -e $work/home/elsewhere ]]'
    ;;
with-mnist)
    [[ $# -eq 3 ]] || { echo "usage: $0 with-mnist MNIST_FOLDER QUORBEL_TPATTERN" >&2; exit 2; }
    printf '%s\n' "100% tests passed, 0 tests failed out of 4" > "$work/report"
    echo 0 > "$work/ctest-status"
    run test.sh QUORBEL_MNIST_FROM="$(realpath -- "$2")" QUORBEL_TPATTERN="$(realpath -- "$3")"
    data=$work/home/quorbel-data
    expect "with MNIST, test.sh prepares ~/quorbel-data for the README's examples" \
        eval '[[ $status == 0 && -f $data/Mnist/train-images.idx3-ubyte && -f $data/Mnist/t10k-labels.idx1-ubyte &&
                 -f $data/VMproect/T-pattern-3.VM && -f $data/Operations_manual.pdf ]]'
    expect "and its last line says so" ends_with 1 \
        "test.sh: the data folder $data is ready: quorbel-run --workdir $data, or quorbel there"
    expect "no skip warning" eval '[[ $output != *"were skipped"* ]]'
    ;;
*) echo "usage: $0 without-mnist | with-mnist MNIST_FOLDER QUORBEL_TPATTERN" >&2; exit 2 ;;
esac
exit $failed
