#!/usr/bin/env bash
# Runs a command on a virtual X screen of its own (Xvfb, 1280 x 800, 24 bits)
# and ends the screen after it, with the command's exit status:
#
#   bash scripts/virtual-screen.sh COMMAND [ARGUMENT...]
#
# Xvfb picks the display number itself and tells it once it is ready
# (-displayfd). `xvfb-run -a` looks for a free number first and starts the
# screen after, so two screens started at the same moment by separate
# processes could take the same number, and one of them failed.
set -euo pipefail

(( $# > 0 )) || { echo "usage: virtual-screen.sh COMMAND [ARGUMENT...]" >&2; exit 2; }
command -v Xvfb > /dev/null || { echo "virtual-screen: needs Xvfb (Debian package xvfb)" >&2; exit 1; }

work=$(mktemp -d)
xvfb=
end_screen() {
    if [[ -n $xvfb ]]; then
        kill "$xvfb" 2> /dev/null || true
        wait "$xvfb" 2> /dev/null || true
    fi
    rm -rf -- "$work"
}
trap end_screen EXIT

# Only local clients, through the screen's socket: nothing listens on the network.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!

# The number comes as one line once the screen takes clients.
for (( tenths = 0; ; ++tenths )); do
    [[ $(wc -l < "$work/display") -ge 1 ]] && break
    if ! kill -0 "$xvfb" 2> /dev/null || (( tenths >= 300 )); then
        echo "virtual-screen: Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done

status=0
DISPLAY=:$(head -n 1 "$work/display") "$@" || status=$?
exit "$status"
