#!/bin/sh
# Launches the built program under Xvfb the way a user does, each time with a settings folder of
# its own, and takes a screenshot of the screen at each step:
#   1. launch-file.png           a collection file given on the command line: only it opens;
#   2. launch-startup-off.png    "New Document At Startup" off, no file: with no other window
#                                to show, the framework still opens one untitled collection;
#   3. quit-edited.png           an Illustrator document given on the command line (a new,
#                                edited untitled collection holding it), then the Quit shortcut:
#                                the save question is up;
# and lists the top-level windows of each step beside the pictures (windows.txt).
#
#   tools/screenshots/launches.sh [BUILD_DIR] [OUT_DIR]      (BUILD_DIR defaults to build/release)
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$source_dir/build/release}
out=${2:-$build/launches}
program=$build/bin/kestora
writer=$build/bench/collection/kestora-bench-collection
for tool in Xvfb xdotool import xwininfo; do
    command -v "$tool" >/dev/null || { echo "launches.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "launches.sh: no program at $program; build the release preset first" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

# A screen of its own; -displayfd writes the number it chose.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$work/display")
export DISPLAY QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# The names of the program's top-level windows that are shown.
windows() {
    for id in $(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) ".*/\1/p'); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        xwininfo -id "$id" | sed -n 's/^xwininfo: Window id: [^ ]* "\(.*\)"$/\1/p'
    done
}

# launch NAME SETTINGS [ARGUMENTS...]: starts the program with its own settings folder, waits
# for it to settle, screenshots the screen and lists its windows.
launch() {
    name=$1 settings=$2
    shift 2
    XDG_CONFIG_HOME=$settings "$program" "$@" >"$work/$name.log" 2>&1 &
    pid=$!
    sleep 6
    import -window root "$out/$name.png"
    { echo "== $name: $*"; windows; } >>"$out/windows.txt"
}

# settings DIR [LINE...]: a settings folder whose file says the licence was agreed to (its window
# would cover everything) and holds the lines given.
settings() {
    dir=$1
    shift
    mkdir -p "$dir/Kestora"
    { printf '[General]\nLast%%20Agreed%%20Software%%20License%%20Agreement=1.0\n'; for line in "$@"; do echo "$line"; done; } \
        >"$dir/Kestora/Kestora.conf"
}

stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

: >"$out/windows.txt"
"$writer" --write 3 "$work/Three jobs.kestora" >/dev/null
printf '%%!PS-Adobe-3.0\n%%%%Creator: Adobe Illustrator(R) 8.0\n' >"$work/Poster.ai"

settings "$work/settings-file"
launch launch-file "$work/settings-file" "$work/Three jobs.kestora"
stop

settings "$work/settings-off" 'New%20Document%20At%20Startup=false'
launch launch-startup-off "$work/settings-off"
echo "running: $(kill -0 "$pid" 2>/dev/null && echo yes || echo no)" >>"$out/windows.txt"
stop

settings "$work/settings-quit"
launch quit-before "$work/settings-quit" "$work/Poster.ai"
# No window manager gives focus here: the window is given it, then the Quit shortcut is typed.
window=$(xdotool search --onlyvisible --name 'Untitled' | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+q
sleep 3
import -window root "$out/quit-edited.png"
{ echo "== after ctrl+q"; windows; echo "running: $(kill -0 "$pid" 2>/dev/null && echo yes || echo no)"; } >>"$out/windows.txt"
stop
cat "$out/windows.txt"
ls -l "$out"
