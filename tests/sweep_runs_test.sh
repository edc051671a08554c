#!/usr/bin/env bash
# scripts/sweep-runs.sh on sweep files of each kind: what it prints (the runs
# the recipes start), its status and its one line on stderr.
set -euo pipefail
runs=$(cd "$(dirname "$0")/../scripts" && pwd)/sweep-runs.sh
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
failed=0
row() {  # WHAT CONTENT EXPECTED_STATUS EXPECTED_STDOUT EXPECTED_STDERR_PART
    printf '%b' "$2" > "$work/sweep.txt"
    local status=0 out err
    out=$(bash "$runs" "$work/sweep.txt" 2> "$work/err") || status=$?
    err=$(cat "$work/err")
    local ok=0
    [[ $status == "$3" && $out == "$(printf '%b' "$4")" ]] && ok=1
    if [[ -z $5 ]]; then
        [[ -z $err ]] || ok=0
    else
        [[ $err == *"$5"* && $(wc -l <<< "$err") == 1 ]] || ok=0
    fi
    if (( ok )); then
        echo "ok: $1"
    else
        echo "FAILED: $1: status $status, stdout '$out', stderr '$err'" >&2
        failed=1
    fi
}
row "plain runs" '--P 1\n--P 2\n' 0 '--P 1\n--P 2' ""
row "empty lines and comments skipped" '# sweep\n\n--P 1\n   \n  # --P 9\n--P 2 --seed 3\n' 0 '--P 1\n--P 2 --seed 3' ""
row "no runs" '# only a comment\n\n' 1 '' "holds no runs"
row "CR LF line ends" '--P 1\r\n--P 2\r\n' 1 '' "has CR LF line ends (line 1 is the first)"
row "one CR LF line" '--P 1\n# x\n--P 2\r\n' 1 '' "(line 3 is the first)"
rm -f "$work/sweep.txt"
row_missing_status=0
bash "$runs" "$work/absent.txt" 2> "$work/err" || row_missing_status=$?
if [[ $row_missing_status == 1 && $(cat "$work/err") == *"cannot read the sweep file $work/absent.txt"* ]]; then
    echo "ok: a missing file"
else
    echo "FAILED: a missing file: status $row_missing_status, $(cat "$work/err")" >&2
    failed=1
fi
exit $failed
