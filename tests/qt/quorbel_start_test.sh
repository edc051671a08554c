#!/usr/bin/env bash
# `quorbel` before its window: --help and --version answer without starting Qt,
# and without a display the program says so in one line, with the ways to run
# headless, and ends with status 1 rather than Qt's abort.
#
#   quorbel_start_test.sh QUORBEL_BINARY
set -uo pipefail
source "$(dirname "$0")/../case_runner.sh" QUORBEL_BINARY "$@"
hint="quorbel-run, or the window off screen with QT_QPA_PLATFORM=offscreen"

# WHAT STATUS STDOUT_PATTERN STDERR_PATTERN ENV... -- ARGS...: the patterns are
# extended regular expressions for the whole of stdout's first line and of
# stderr, which must be one line when a pattern is given ("" for none at all).
check() {
    local what=$1 expected=$2 out_pattern=$3 err_pattern=$4
    shift 4
    run_case -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"
    local problem=""
    [[ $status == "$expected" ]] || problem+=" status $status, not $expected;"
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
    report_case "$what" "$problem"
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
run_case -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:2147483 --
problem=""
[[ $status == 1 ]] || problem+=" status $status, not 1;"
tail -n 1 err | grep -qE "^quorbel: the window cannot be shown, no display could be reached; .*$hint" ||
    problem+=" the last line of stderr is not the program's;"
report_case "a display that cannot be reached" "$problem"
exit $failed
