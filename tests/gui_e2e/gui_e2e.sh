#!/usr/bin/env bash
# The window program end to end, on a virtual X screen with the xcb platform.
#
#   gui_e2e.sh TEST QUORBEL CLOSE_WINDOW MNIST_FOLDER
#
# TEST is one of
#   run_to_end         P 2 and one epoch typed into their edits, Start pressed; the
#                      run must end with the three accuracy labels written and equal,
#                      the total time written, the window answering input, and a
#                      close of the window ending the program with status 0;
#   close_in_training  0 epochs typed (train until stopped), Start pressed; the
#                      window is closed while the training's caption is aqua, and
#                      the program must end soon after, with status 0.
# QUORBEL is the built program, CLOSE_WINDOW the helper that sends a window the
# close request of a window manager (the virtual screen has none), and
# MNIST_FOLDER holds the four MNIST files under their original names, gzip or
# plain (the folder scripts/find-mnist.sh prints).
#
# The program works in a data folder of its own: the real MNIST files under the
# names it opens and VMproect/T-pattern-3.VM with the identity table. What the
# window shows is read from screenshots of its controls, at their places in the
# control table, relative to the window. Set QUORBEL_E2E_KEEP=1 to keep the
# folder with the screenshots.
set -euo pipefail
# The project's scripts, found also when this one is named by a relative path
# (the part on the screen runs in another folder).
scripts=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../scripts")

if [[ ${1:-} == --on-screen ]]; then
    on_screen=1
    shift
else
    on_screen=0
fi
[[ $# -eq 4 ]] || { echo "usage: $0 run_to_end|close_in_training QUORBEL CLOSE_WINDOW MNIST_FOLDER" >&2; exit 2; }
test_name=$1
exe=$(realpath "$2")
closer=$(realpath "$3")
mnist=$(realpath "$4")

fail() {
    echo "gui_e2e $test_name: $*" >&2
    exit 1
}

if (( ! on_screen )); then
    case $test_name in run_to_end | close_in_training) ;; *) fail "unknown test" ;; esac
    [[ -x $exe ]] || fail "no program at $exe"
    work=$(mktemp -d)
    if [[ -n ${QUORBEL_E2E_KEEP:-} ]]; then
        echo "gui_e2e $test_name: screenshots and data in $work"
    else
        trap 'rm -rf -- "$work"' EXIT
    fi

    # The data folder. The identity table: entry i names pixel i of the record,
    # x (the row) running fastest.
    mkdir -p "$work/data/VMproect"
    {
        echo 784
        for y in $(seq 28); do for x in $(seq 28); do echo "$x $y"; done; done
    } > "$work/data/VMproect/T-pattern-3.VM"
    bash "$scripts/get-mnist.sh" --from "$mnist" "$work/data" > /dev/null ||
        fail "no MNIST files from $mnist"

    export QUORBEL_E2E_WORK=$work
    bash "$scripts/virtual-screen.sh" bash "$(realpath "$0")" --on-screen "$test_name" "$exe" "$closer" "$mnist"
    echo "gui_e2e $test_name: passed"
    exit 0
fi

# --- On the virtual screen -------------------------------------------------
work=$QUORBEL_E2E_WORK
cd "$work/data"
QT_QPA_PLATFORM=xcb "$exe" > "$work/program.log" 2>&1 &
program=$!
trap 'kill $program 2>/dev/null || true' EXIT

show_log() { echo "--- the program's output:" >&2; cat "$work/program.log" >&2; }
alive() { kill -0 $program 2>/dev/null; }
source "$scripts/window_box.sh"

# Waits up to $1 seconds for the command that follows to succeed; fails with $2.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local tenths=0
    until "$@"; do
        alive || { show_log; fail "the program ended while waiting for $what"; }
        if box=$(box_text); then shot box; fail "a box is up while waiting for $what (screenshot $work/box.png):"$'\n'"$box"; fi
        (( tenths < seconds * 10 )) || { shot "timeout"; fail "no $what after $seconds s (screenshot $work/timeout.png)"; }
        sleep 0.1
        tenths=$((tenths + 1))
    done
}

# The main window: the one named Quorbel that is wider than any message box.
find_window() {
    local id
    for id in $(xdotool search --name '^Quorbel$' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        if (( WIDTH > 900 )); then
            window=$id wx=$X wy=$Y
            return 0
        fi
    done
    return 1
}

shot() { import -window root "$work/$1.png"; }
# grab NAME X Y W H: a control's rectangle, at its place in the window.
grab() { import -window root -crop "$4x$5+$((wx + $2))+$((wy + $3))" +repage "$work/$1.png"; }
same() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>/dev/null; }
click() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; }
# type_into X Y TEXT: the edit at X, Y gets TEXT in place of what it held.
type_into() {
    click "$1" "$2"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 40 "$3"
}
# changed NAME BEFORE X Y W H: the control's rectangle, grabbed as NAME, differs from BEFORE.
changed() {
    grab "$1" "${@:3}"
    ! same "$1" "$2"
}
# A status label shows aqua while its stage runs.
aqua() {
    grab "$1" "$2" "$3" "$4" "$5"
    local colours
    colours=$(convert "$work/$1.png" -format %c histogram:info:-)
    grep -qi '#00FFFF' <<< "$colours"
}

# Places in the window (left, top, width, height), from the control table.
P_edit=(320 112 41 21)
Epoch_edit=(192 112 41 21)
Start=(40 344 209 89)
Accuracy_3=(344 184 76 24) Accuracy_2=(344 232 76 24) Accuracy_1=(344 280 76 24)
Total_time=(200 482 120 32)
Training_caption=(16 112 101 16)
Algorithm_1_caption=(16 280 105 16)
middle() { echo $(($1 + $3 / 2)) $(($2 + $4 / 2)); }

wait_for 60 "window" find_window
sleep 1  # the first paint
shot start
grab P_start "${P_edit[@]}"
grab Epoch_start "${Epoch_edit[@]}"
grab Acc3_start "${Accuracy_3[@]}"
grab Acc2_start "${Accuracy_2[@]}"
grab Acc1_start "${Accuracy_1[@]}"
grab Time_start "${Total_time[@]}"

ended_by_close() {  # LIMIT_SECONDS: closes the window, waits for the program's end
    local limit=$1 tenths=0
    "$closer" "$window"
    while alive; do
        (( tenths < limit * 10 )) || { show_log; fail "still running $limit s after the window was closed"; }
        sleep 0.1
        tenths=$((tenths + 1))
    done
    local status=0
    wait $program || status=$?
    trap - EXIT
    (( status == 0 )) || { show_log; fail "the program ended with status $status"; }
    echo "gui_e2e $test_name: the program ended $((tenths / 10)).$((tenths % 10)) s after the close, with status 0"
}

case $test_name in
run_to_end)
    type_into $(middle "${P_edit[@]}") 2
    type_into $(middle "${Epoch_edit[@]}") 1
    # A loaded machine may paint the typed text a little after the last key.
    wait_for 10 "typed P_number" changed P_typed P_start "${P_edit[@]}"
    wait_for 10 "typed Epoch_number" changed Epoch_typed Epoch_start "${Epoch_edit[@]}"

    click $(middle "${Start[@]}")
    # Algorithm-1 is the last stage: the run has ended when its accuracy is
    # written and its caption is no longer aqua.
    run_ended() {
        grab Acc1_now "${Accuracy_1[@]}"
        ! same Acc1_now Acc1_start && ! aqua Alg1_caption "${Algorithm_1_caption[@]}"
    }
    wait_for 600 "end of the run" run_ended
    sleep 0.5  # the last labels' paint
    shot end
    grab Acc3_end "${Accuracy_3[@]}"
    grab Acc2_end "${Accuracy_2[@]}"
    grab Acc1_end "${Accuracy_1[@]}"
    grab Time_end "${Total_time[@]}"
    for a in 3 2 1; do ! same "Acc${a}_end" "Acc${a}_start" || fail "the accuracy of Algorithm-$a is not shown"; done
    # The three algorithms classify alike: their accuracy labels show the same text.
    same Acc3_end Acc2_end && same Acc2_end Acc1_end || fail "the three accuracies differ (see $work/end.png)"
    ! same Time_end Time_start || fail "the total time is not shown"
    ! same end start || fail "the window looks as it did at the start"

    # The window still answers: an edit takes a new text.
    alive || { show_log; fail "the program ended with the run"; }
    type_into $(middle "${P_edit[@]}") 3
    wait_for 10 "new P_number after the run" changed P_after P_typed "${P_edit[@]}"

    ended_by_close 30
    ;;
close_in_training)
    type_into $(middle "${P_edit[@]}") 2
    type_into $(middle "${Epoch_edit[@]}") 0
    click $(middle "${Start[@]}")
    wait_for 600 "training" aqua Training_caption "${Training_caption[@]}"
    sleep 2
    aqua Training_caption "${Training_caption[@]}" || fail "the training ended by itself"
    shot training
    # The training pumps the window's events at least every two seconds; the
    # close is noticed there and unwinds the run.
    ended_by_close 30
    ;;
esac
