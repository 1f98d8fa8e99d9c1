#!/usr/bin/env bash
# Takes the screenshot of the AppStream file (install/screenshots/brindlework-window.png) from the
# real window: the program on a virtual X display with its three sample books listed, the window
# grabbed as the X server holds it. Best taken from the installed package, so that the list shows
# the paths a user sees. Needs xvfb, x11-utils (xwininfo), x11-apps (xwd) and netpbm.
#   install/art/screenshot.sh [PROGRAM [SAMPLES-FOLDER]]     (default: /usr/bin/brindlework and
#                                                             /usr/share/brindlework/Samples)
set -euo pipefail
cd "$(dirname "$0")/../.."
program=$(realpath "${1:-/usr/bin/brindlework}")
samples=$(realpath "${2:-/usr/share/brindlework/Samples}")
shot=$PWD/install/screenshots/brindlework-window.png

# A first start in a home of its own, the output folder box showing a folder of a reader's own.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data
unset TEMP TMPDIR QT_QPA_PLATFORM WAYLAND_DISPLAY
mkdir -p "$XDG_CONFIG_HOME"
printf '[Brindlework]\nText1=/home/reader/Pictures/Book pages/\n' >"$XDG_CONFIG_HOME/Vantrel.conf"

cat >"$home/grab.sh" <<'GRAB'
set -euo pipefail
program=$1 samples=$2 shot=$3 find_window=$4
"$program" "$samples" &
pid=$!
window=$(bash "$find_window") || { kill "$pid"; exit 1; }
sleep 2 # the books are listed once the window is up
xwd -id "$window" -silent | xwdtopnm 2>/dev/null | pnmtopng -compression 9 >"$shot"
kill "$pid"
GRAB
xvfb-run -a -s "-screen 0 1024x768x24" bash "$home/grab.sh" "$program" "$samples" "$shot" \
  "$PWD/tests/support/brindlework-window.sh"
echo "$shot"
