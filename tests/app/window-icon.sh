#!/usr/bin/env bash
# The real program's window hands the desktop its icon: started on a virtual X display, its window
# carries _NET_WM_ICON with pictures in it. Before that, a look at the program file: it imports
# Qt's registration of resource data, which only the icon's resource object calls.
#   window-icon.sh PROGRAM
set -euo pipefail
program=$1
imports=$(nm -D --undefined-only "$program")
if ! grep -q qRegisterResourceData <<<"$imports"; then
  echo "$program: the icon's resource object is not linked in (no qRegisterResourceData)" >&2
  exit 1
fi

# Its own settings and work folders, and nothing left of the caller's display.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data
unset TEMP TMPDIR QT_QPA_PLATFORM WAYLAND_DISPLAY DISPLAY
mkdir -p "$home/Desktop"

# On the display: start the program, find its window by its title, read the property.
cat >"$home/look.sh" <<'LOOK'
program=$1 find_window=$2
"$program" &
pid=$!
window=$(bash "$find_window") || { kill "$pid"; exit 1; }
icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u)
kill "$pid"
wait "$pid" 2>/dev/null
if [ -z "$icons" ]; then echo "window $window has no _NET_WM_ICON" >&2; exit 1; fi
echo "window $window hands the desktop:" $icons
LOOK
xvfb-run -a -s "-screen 0 800x600x24" bash "$home/look.sh" "$program" "$(dirname "$0")/../support/brindlework-window.sh"
