# Sourced by the scripts that drive the window program on a virtual screen, so
# that a box (an error, "No File", ...) ends them at once instead of at their
# time limit.
#
#   box_text   prints what the box that is up says and returns 0; returns 1
#              when no box is up.
#
# A box is titled with the application's title, the program's file name
# ("quorbel"), and is far narrower than the main window ("Quorbel"). Ctrl+C in a
# box copies its title, text and buttons to the clipboard, which xclip reads.
box_text() {
    local id found= WINDOW X Y WIDTH HEIGHT SCREEN
    for id in $(xdotool search --onlyvisible --name '^quorbel$' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
        if (( WIDTH < 900 )); then found=$id; break; fi
    done
    [[ -n $found ]] || return 1
    local text= try
    for try in 1 2 3 4 5; do
        xdotool windowfocus --sync "$found" 2>/dev/null || true
        xdotool key --clearmodifiers ctrl+c 2>/dev/null || true
        sleep 0.2
        text=$(xclip -o -selection clipboard 2>/dev/null) || text=
        [[ -z $text ]] || break
    done
    echo "${text:-a box is up, but its text could not be read}"
}
