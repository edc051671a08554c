#!/usr/bin/env bash
# `quorbel` before its window: --help and --version answer without starting Qt,
# and without a display the program says so in one line, with the ways to run
# headless, and ends with status 1 rather than Qt's abort.
#
#   quorbel_start_test.sh QUORBEL_BINARY
set -uo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 QUORBEL_BINARY" >&2; exit 2; }
quorbel=$(realpath -- "$1")
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cd "$work"
failed=0
hint="quorbel-run, or the window off screen with QT_QPA_PLATFORM=offscreen"

# WHAT STATUS STDOUT_PATTERN STDERR_PATTERN ENV... -- ARGS...: the patterns are
# extended regular expressions for the whole of stdout's first line and of
# stderr, which must be one line when a pattern is given ("" for none at all).
check() {
    local what=$1 status=$2 out_pattern=$3 err_pattern=$4
    shift 4
    local environment=()
    while [[ $1 != -- ]]; do environment+=("$1"); shift; done
    shift
    local got=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${environment[@]}" "$quorbel" "$@" \
        > out 2> err < /dev/null || got=$?
    local problem=""
    [[ $got == "$status" ]] || problem+=" status $got, not $status;"
    if [[ -z $out_pattern ]]; then
        [[ ! -s out ]] || problem+=" stdout not empty;"
    else
        head -n 1 out | grep -qxE -- "$out_pattern" || problem+=" stdout does not begin as expected;"
    fi
    if [[ -z $err_pattern ]]; then
        [[ ! -s err ]] || problem+=" stderr not empty;"
    else
        [[ $(wc -l < err) == 1 ]] || problem+=" stderr is not one line;"
        grep -qxE -- "$err_pattern" err || problem+=" stderr is not as expected;"
    fi
    if [[ -n $problem ]]; then
        echo "FAILED: $what:$problem" >&2
        echo "  stdout: $(head -c 300 out)" >&2
        echo "  stderr: $(cat err)" >&2
        failed=1
    else
        echo "ok: $what"
    fi
}

usage="Usage: quorbel \[--help \| --version\]"
no_display="quorbel: the window cannot be shown, there is no display .*; .*$hint"
check "--help without a display" 0 "$usage" "" -- --help
check "-h without a display" 0 "$usage" "" -- -h
check "--help after other arguments" 0 "$usage" "" -- -platform xcb --help
check "--version without a display" 0 "quorbel .* \(Quorbel [0-9.]+\)" "" -- --version
check "no display at all" 1 "" "$no_display" --
check "X11 asked for, no DISPLAY" 1 "" "$no_display" QT_QPA_PLATFORM=xcb --
check "-platform xcb, no DISPLAY" 1 "" "$no_display" -- -platform xcb

# A display named that nobody serves: Qt says why on lines of its own, and the
# last line is the program's.
got=0
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:2147483 "$quorbel" > out 2> err < /dev/null || got=$?
if [[ $got == 1 ]] && tail -n 1 err | grep -qE "^quorbel: the window cannot be shown, no display could be reached; .*$hint"; then
    echo "ok: a display that cannot be reached"
else
    echo "FAILED: a display that cannot be reached: status $got; stderr: $(cat err)" >&2
    failed=1
fi
exit $failed
