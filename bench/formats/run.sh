#!/bin/sh
# Each book format the converter reads besides MOBI, on one book of about 300 pages written by
# make-books.py (text, HTML, EPUB, FB2, DOCX, ODT, and a CBZ of 300 pictures): the wall-clock
# seconds of our ebook-convert and, when it is installed, of calibre's ebook-convert on the same
# file (6 x 8 in pages, 36 pt margins), with the ratio (calibre's time / ours).
#
# usage: bench/formats/run.sh [BUILD_DIR]
#   BUILD_DIR  the CMake build folder (default: build beside this repository's top)
# Needs the packages of bench/formats/debian-packages (calibre only for the comparison).
# FORMATS (default "txt html epub fb2 docx odt cbz") picks the formats to time.
# CALIBRE_TIMEOUT (seconds, default 1800) bounds each calibre conversion. As root, calibre needs
# QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox, which this script sets.
set -eu

here=$(cd "$(dirname -- "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
ours=$build/tools/ebook-convert
picture=$build/tools/sample-pictures/harbour.jpg
[ -x "$ours" ] && [ -f "$picture" ] || { echo "missing $ours or $picture: build ebook-convert and sample_books first" >&2; exit 1; }
command -v python3 >/dev/null || { echo "missing python3" >&2; exit 1; }
calibre=$(command -v ebook-convert || true)
[ "$calibre" != "$ours" ] || calibre=
export QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox

work=$(mktemp -d "${TMPDIR:-/tmp}/brindle-formats-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
python3 "$here/make-books.py" "$work" "$picture"

now() { date +%s.%N; }
# seconds COMMAND...: the command's wall-clock seconds, or "failed".
seconds() {
    start=$(now)
    if ! "$@" >"$work/output.log" 2>&1; then
        tail -n 3 "$work/output.log" >&2
        echo failed
        return 0
    fi
    end=$(now)
    echo "$start $end" | awk '{ printf "%.3f", $2 - $1 }'
}
ratio() { echo "$1 $2" | awk '{ if ($1 ~ /^[0-9.]+$/ && $2 ~ /^[0-9.]+$/ && $2 > 0) printf "%.1fx", $1 / $2; else print "-" }'; }
pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }'; }

[ -n "$calibre" ] || echo "calibre's ebook-convert is not installed: our times only" >&2
printf '%-10s %8s %10s %8s %10s %8s\n' format pages ours calibre-pg calibre ratio
for format in ${FORMATS:-txt html epub fb2 docx odt cbz}; do
    book=book.$format
    t_ours=$(seconds "$ours" "$work/$book" "$work/$format-ours.pdf")
    p_ours=$(pages "$work/$format-ours.pdf")
    t_cal=- p_cal=-
    if [ -n "$calibre" ]; then
        t_cal=$(seconds timeout "${CALIBRE_TIMEOUT:-1800}" "$calibre" "$work/$book" "$work/$format-calibre.pdf" \
            --custom-size 6x8 --unit inch --pdf-page-margin-left 36 --pdf-page-margin-right 36 \
            --pdf-page-margin-top 36 --pdf-page-margin-bottom 36)
        p_cal=$(pages "$work/$format-calibre.pdf")
    fi
    printf '%-10s %8s %10s %8s %10s %8s\n' "$format" "${p_ours:--}" "$t_ours" "${p_cal:--}" "$t_cal" "$(ratio "$t_cal" "$t_ours")"
done
