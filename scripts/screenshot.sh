#!/usr/bin/env bash
# Takes a screenshot of the window program on a virtual screen.
#
#   scripts/screenshot.sh [DATA_FOLDER] [OUTPUT.png]
#
# Starts the built `quorbel` in DATA_FOLDER (default: the current folder, where
# its Mnist and VMproect folders are looked for) under a virtual X screen of
# 1280 x 800, waits until its window (or its start-up message) is up, takes a
# picture of the whole screen and ends the program.
#
# Settings, all optional:
#   QUORBEL_EXE               the program (default: build/release/app/qt/quorbel)
#   QUORBEL_SCREENSHOT_DELAY  seconds to wait after the window is up (default 1)
#   QUORBEL_SCREENSHOT_ACTIONS  a shell command run with the virtual screen's
#                             DISPLAY once the window is up and before the
#                             delay, e.g. to press buttons with a tool of one's own
#   QUORBEL_SCREENSHOT_TIMEOUT  seconds to wait for the window (default 30)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
data_folder=${1:-.}
output=${2:-quorbel.png}
exe=${QUORBEL_EXE:-$root/build/release/app/qt/quorbel}

[[ -x $exe ]] || { echo "screenshot: no program at $exe; build it first" >&2; exit 1; }
[[ -d $data_folder ]] || { echo "screenshot: no folder $data_folder" >&2; exit 1; }
exe=$(realpath "$exe")
output=$(realpath -m "$output")
mkdir -p "$(dirname "$output")"

export QUORBEL_EXE_PATH=$exe QUORBEL_OUTPUT=$output
export QUORBEL_SCREENSHOT_DELAY=${QUORBEL_SCREENSHOT_DELAY:-1}
export QUORBEL_SCREENSHOT_TIMEOUT=${QUORBEL_SCREENSHOT_TIMEOUT:-30}
export QUORBEL_SCREENSHOT_ACTIONS=${QUORBEL_SCREENSHOT_ACTIONS:-}

cd "$data_folder"
# The part below runs on a virtual screen of its own.
bash "$root/scripts/virtual-screen.sh" bash -c '
set -euo pipefail
QT_QPA_PLATFORM=xcb "$QUORBEL_EXE_PATH" &
program=$!
trap "kill $program 2>/dev/null || true; wait $program 2>/dev/null || true" EXIT

# The window, or the message box that start-up shows before it, is up once it
# is mapped on the screen.
window_up() {
    xwininfo -root -tree 2>/dev/null | grep -qE "\"(Quorbel|quorbel)\""
}
waited=0
until window_up; do
    if ! kill -0 $program 2>/dev/null; then
        echo "screenshot: the program ended before its window was up" >&2
        exit 1
    fi
    if (( waited >= QUORBEL_SCREENSHOT_TIMEOUT * 10 )); then
        echo "screenshot: no window after ${QUORBEL_SCREENSHOT_TIMEOUT} s" >&2
        exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
done

if [[ -n $QUORBEL_SCREENSHOT_ACTIONS ]]; then
    bash -c "$QUORBEL_SCREENSHOT_ACTIONS"
fi
sleep "$QUORBEL_SCREENSHOT_DELAY"
/usr/bin/import -window root "$QUORBEL_OUTPUT"
'
echo "screenshot: $output"
