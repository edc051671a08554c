#!/usr/bin/env bash
# Makes the screenshots of the operations manual, docs/images/*.png, from the
# built window program on a virtual screen, so that they show the window as it
# is now. Run it after a change of the window and commit the new pictures.
#
#   docs/make_screenshots.sh [BUILD_FOLDER [OUTPUT_FOLDER]]
#
# BUILD_FOLDER defaults to build/release, OUTPUT_FOLDER to docs/images (the test
# of this script writes elsewhere).
#
# It prepares a data folder of its own (MNIST through scripts/get-mnist.sh, from
# $QUORBEL_MNIST_DIR, the folder a build found, or else from the folder
# scripts/find-mnist.sh finds), then takes four pictures with scripts/screenshot.sh, pressing the window's
# buttons with xdotool:
#   window-start.png     the whole window right after start-up
#   window-viewer.png    the MNIST-10 page after View Testing Data (test digit 1)
#   window-finished.png  the whole window after a complete run with the defaults
#   window-runs.png      the Runs page after that run
# Needs xvfb, xauth, xdotool and imagemagick (scripts/debian-packages.txt).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build/release}")
images=$(realpath -m "${2:-$root/docs/images}")
exe=$build/app/qt/quorbel
tpattern=$build/data/quorbel-tpattern
for tool in xdotool Xvfb convert; do
    command -v "$tool" > /dev/null || { echo "make_screenshots: needs $tool" >&2; exit 1; }
done
[[ -x $exe && -x $tpattern ]] || { echo "make_screenshots: build the project in $build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
data=$work/data
mnist=${QUORBEL_MNIST_DIR:-$(bash "$root/scripts/find-mnist.sh")}
QUORBEL_TPATTERN=$tpattern bash "$root/scripts/get-mnist.sh" --from "$mnist" "$data" > /dev/null

# Places inside the window, in its own pixels (left, top): the Start button
# (40, 344; 209 x 89), the View Testing Data button (448, 48; 121 x 25) on the
# page control at (424, 8), whose page starts below a tab row, the status label
# of Algorithm-1 (16, 280; 105 x 16) and the page control (585 x 537).
start_x=$((40 + 209 / 2)) start_y=$((344 + 89 / 2))
tab_row=28
view_test_x=$((424 + 2 + 448 + 121 / 2)) view_test_y=$((8 + tab_row + 48 + 25 / 2))
# The tabs "MNIST-10" and "Runs" in the tab row, the first and the third on show.
mnist_tab_x=$((424 + 37)) runs_tab_x=$((424 + 152)) tab_y=$((8 + 12))

# Shell code for QUORBEL_SCREENSHOT_ACTIONS, run on the virtual screen once the
# window is up: find the window and write its geometry where this script reads it.
find_window='
for i in $(seq 50); do
    for id in $(xdotool search --name "^Quorbel\$" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        if (( WIDTH > 900 )); then echo "$X $Y $WIDTH $HEIGHT" > '"$work"'/geometry; break 2; fi
    done
    sleep 0.1
done
read -r wx wy ww wh < '"$work"'/geometry
click() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; }
'
# Whether the status label of Algorithm-1 shows any aqua pixel.
alg1_aqua='
alg1_aqua() {
    import -window root -crop 105x16+$((wx + 16))+$((wy + 280)) +repage '"$work"'/label.png 2>/dev/null &&
        convert '"$work"'/label.png -format %c histogram:info:- | grep -qi "#00FFFF"
}
'
# Ends the actions at once when a box is up or the program has ended.
going_on='
source "'"$root"'/scripts/window_box.sh"
going_on() {
    local text
    if text=$(box_text); then printf "make_screenshots: a box is up:\n%s\n" "$text" >&2; exit 1; fi
    xdotool search --name "^Quorbel\$" > /dev/null 2>&1 || { echo "make_screenshots: the program ended" >&2; exit 1; }
}
'

shot() {  # NAME ACTIONS DELAY
    QUORBEL_EXE=$exe QUORBEL_SCREENSHOT_ACTIONS="$find_window$alg1_aqua$going_on$2" QUORBEL_SCREENSHOT_DELAY=$3 \
        QUORBEL_SCREENSHOT_TIMEOUT=60 bash "$root/scripts/screenshot.sh" "$data" "$work/$1-screen.png" > /dev/null
}

crop_window() {  # NAME
    read -r wx wy ww wh < "$work/geometry"
    convert "$work/$1-screen.png" -crop "${ww}x${wh}+${wx}+${wy}" +repage "$work/$1.png"
}

mkdir -p "$images"

echo "make_screenshots: the window at start-up"
shot window-start ':' 1
crop_window window-start

echo "make_screenshots: the viewer (loads MNIST, then shows test digit 1)"
shot window-viewer "click $view_test_x $view_test_y; sleep 4" 1
read -r wx wy ww wh < "$work/geometry"
convert "$work/window-viewer-screen.png" -crop "585x537+$((wx + 424))+$((wy + 8))" +repage "$work/window-viewer.png"

echo "make_screenshots: a complete run with the defaults (about half a minute)"
shot window-finished "click $start_x $start_y
# Wait until Algorithm-1 has started and ended: its label turns aqua, then black.
waited=0
until alg1_aqua; do going_on; sleep 0.5; waited=\$((waited + 1)); (( waited < 1200 )) || exit 1; done
while alg1_aqua; do going_on; sleep 0.5; waited=\$((waited + 1)); (( waited < 4800 )) || exit 1; done
# The Runs page with the run's row, then the MNIST-10 page again for the last picture.
click $runs_tab_x $tab_y; sleep 1; import -window root $work/window-runs-screen.png
click $mnist_tab_x $tab_y" 2
crop_window window-finished
convert "$work/window-runs-screen.png" -crop "585x537+$((wx + 424))+$((wy + 8))" +repage "$work/window-runs.png"

# The viewer's picture must show a digit: its cells have green outlines.
colours=$(convert "$work/window-viewer.png" -format %c histogram:info:-)
if ! grep -qi "#008000" <<< "$colours"; then
    echo "make_screenshots: the viewer shows no digit; did View Testing Data move?" >&2
    exit 1
fi
for name in window-start window-viewer window-finished window-runs; do
    # Stripped of dates and other metadata, so that an unchanged window gives an unchanged file.
    convert "$work/$name.png" -strip "$images/$name.png"
    echo "make_screenshots: $images/$name.png"
done
