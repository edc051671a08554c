#!/usr/bin/env bash
# quorbel-tpattern's command line: help and version answered whatever comes with
# them, a table written to a file, and the refusals with status 2.
#
#   tpattern_tool_test.sh QUORBEL_TPATTERN_BINARY
set -uo pipefail
source "$(dirname "$0")/case_runner.sh" QUORBEL_TPATTERN_BINARY "$@"

# WHAT STATUS STDOUT_FIRST_LINE STDERR_FIRST_LINE ARGS... ("" for an empty stream)
check() {
    local what=$1 expected=$2 out_line=$3 err_line=$4
    shift 4
    run_case -- "$@"
    local problem=""
    [[ $status == "$expected" ]] || problem+=" status $status, not $expected;"
    [[ $(head -n 1 out) == "$out_line" ]] || problem+=" stdout does not begin with '$out_line';"
    [[ $(head -n 1 err) == "$err_line" ]] || problem+=" stderr does not begin with '$err_line';"
    report_case "$what" "$problem"
}
usage="usage: quorbel-tpattern identity|rows|random [--seed N] [-o FILE]"
version=$("$program" --version)
[[ $version =~ ^quorbel-tpattern\ \(Quorbel\ [0-9]+\.[0-9]+\.[0-9]+\)$ ]] || { echo "FAILED: version '$version'" >&2; failed=1; }
check "--help" 0 "$usage" "" --help
check "-h after a table" 0 "$usage" "" identity -h
check "--version after a table and options" 0 "$version" "" random --seed 3 --version
check "the identity table" 0 "784" "" identity
check "an unknown table" 2 "" 'quorbel-tpattern: unknown table "bogus"' bogus
check "an unknown option" 2 "" 'quorbel-tpattern: unexpected "--frob"' rows --frob
check "a seed for the identity" 2 "" "quorbel-tpattern: --seed is for the random table only" identity --seed 2
check "a table into a file" 0 "" "" rows -o table.VM
[[ $(wc -l < table.VM) == 785 && $(head -n 1 table.VM) == 784 && ! -e table.VM.tmp ]] ||
    { echo "FAILED: the file written holds $(wc -l < table.VM) lines" >&2; failed=1; }
exit $failed
