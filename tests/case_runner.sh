# Sourced by the tests of a program's command line, with the test's own
# arguments after the name of the one it takes:
#   source case_runner.sh PROGRAM_NAME "$@"
# sets $program to the program's absolute path, works in a new temporary folder
# (removed at the end), and counts failures in $failed, the test's exit status.
[[ $# -eq 2 ]] || { echo "usage: $0 $1" >&2; exit 2; }
program=$(realpath -- "$2")
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cd "$work" || exit 1
failed=0

# run_case ENV... -- ARGS...: runs the program with ARGS, stdin from /dev/null
# and ENV as env(1) takes it (NAME=VALUE, -u NAME); leaves its stdout in ./out,
# its stderr in ./err and its exit status in $status.
run_case() {
    local environment=()
    while [[ $1 != -- ]]; do environment+=("$1"); shift; done
    shift
    status=0
    env "${environment[@]}" "$program" "$@" > out 2> err < /dev/null || status=$?
}

# report_case WHAT PROBLEMS: "ok: WHAT" when PROBLEMS is empty; else FAILED with
# the problems and what the program wrote, and the test fails.
report_case() {
    if [[ -z $2 ]]; then
        echo "ok: $1"
        return
    fi
    echo "FAILED: $1:$2" >&2
    echo "  stdout: $(head -c 300 out)" >&2
    echo "  stderr: $(cat err)" >&2
    failed=1
}
