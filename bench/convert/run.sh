#!/bin/sh
# Side by side, on the same books in one run:
#   converter: our ebook-convert  vs  calibre's ebook-convert (MOBI -> PDF, 6 x 8 in pages, 36 pt margins)
#   renderer:  our pdf2jpg        vs  Ghostscript (gs -sDEVICE=jpeg) and pdftoppm -jpeg,
#              all at 150 dpi, JPEG quality 85, on the PDFs that our converter wrote.
# Prints the wall-clock seconds of each and the ratios (peer time / our time).
#
# usage: bench/convert/run.sh [BUILD_DIR] [BOOK...]
#   BUILD_DIR  the CMake build folder (default: build beside this repository's top)
#   BOOK       MOBI files (default: every book of ../shared/corpus except truncated.mobi)
# CALIBRE_TIMEOUT (seconds, default 1800) bounds each calibre conversion; one that runs out
# counts as failed. Needs the packages of bench/convert/debian-packages. As root, calibre needs
# QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox, which this script sets.
set -eu

here=$(cd "$(dirname -- "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
[ $# -gt 0 ] && shift
if [ $# -eq 0 ]; then
    set --
    for book in "$top"/../shared/corpus/*.mobi; do
        [ "$(basename -- "$book")" = truncated.mobi ] || set -- "$@" "$book"
    done
fi

ours_convert=$build/tools/ebook-convert
ours_render=$build/bin/ps/pdf2jpg
calibre=$(command -v ebook-convert || true)
for tool in "$ours_convert" "$ours_render"; do
    [ -x "$tool" ] || { echo "missing $tool: build the targets ebook-convert and pdf2jpg first" >&2; exit 1; }
done
for tool in gs pdftoppm; do
    command -v "$tool" >/dev/null || { echo "missing $tool: install bench/convert/debian-packages" >&2; exit 1; }
done
[ -n "$calibre" ] && [ "$calibre" != "$ours_convert" ] || { echo "missing calibre's ebook-convert" >&2; exit 1; }
export QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox

work=$(mktemp -d "${TMPDIR:-/tmp}/brindle-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

now() { date +%s.%N; }
# seconds COMMAND...: runs the command and prints its wall-clock seconds, or "failed" (the
# command's last lines of output then go to standard error).
seconds() {
    start=$(now)
    if ! "$@" >"$work/output.log" 2>&1; then
        end=$(now)
        echo "$start $end" | awk '{ printf "failed after %.0f s: ", $2 - $1 }' >&2
        echo "$*" >&2
        tail -n 3 "$work/output.log" >&2
        echo failed
        return 0
    fi
    end=$(now)
    echo "$start $end" | awk '{ printf "%.3f", $2 - $1 }'
}
ratio() { echo "$1 $2" | awk '{ if ($1 ~ /^[0-9.]+$/ && $2 ~ /^[0-9.]+$/ && $2 > 0) printf "%.1fx", $1 / $2; else print "-" }'; }
# add SUM A B: SUM + (A, B) when both are times; books where a tool failed are left out of the sums.
add() { echo "$1 $2 $3" | awk '{ if ($2 ~ /^[0-9.]+$/ && $3 ~ /^[0-9.]+$/) print $1 + $2; else print $1 }'; }
pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }'; }

cpus=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 1)
echo "Brindlework converter and renderer benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $cpus processors"
echo
printf '%-30s %6s %10s %10s %8s\n' "converter (MOBI -> PDF)" pages ours calibre ratio
total_ours=0; total_calibre=0
for book in "$@"; do
    name=$(basename -- "$book" .mobi)
    t_ours=$(seconds "$ours_convert" "$book" "$work/$name.pdf")
    t_cal=$(seconds timeout "${CALIBRE_TIMEOUT:-1800}" "$calibre" "$book" "$work/$name-calibre.pdf" --custom-size 6x8 --unit inch \
        --pdf-page-margin-left 36 --pdf-page-margin-right 36 --pdf-page-margin-top 36 --pdf-page-margin-bottom 36)
    printf '%-30s %6s %10s %10s %8s\n' "$name" "$(pages "$work/$name.pdf")" "$t_ours" "$t_cal" "$(ratio "$t_cal" "$t_ours")"
    total_ours=$(add "$total_ours" "$t_ours" "$t_cal")
    total_calibre=$(add "$total_calibre" "$t_cal" "$t_ours")
done
printf '%-30s %6s %10s %10s %8s\n' "books both converted" "" "$total_ours" "$total_calibre" "$(ratio "$total_calibre" "$total_ours")"

echo
printf '%-30s %6s %9s %9s %9s %9s %9s\n' "renderer (PDF -> JPEG, 150 dpi)" pages ours gs pdftoppm "gs/ours" "ppm/ours"
sum_ours=0; sum_gs=0; sum_ppm=0
for book in "$@"; do
    name=$(basename -- "$book" .mobi)
    pdf=$work/$name.pdf
    [ -f "$pdf" ] || continue
    for peer in ours gs ppm; do mkdir -p "$work/$peer-$name"; done
    t_ours=$(seconds "$ours_render" -r 150 -q 85 "$pdf" "$work/ours-$name/page")
    t_gs=$(seconds gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=jpeg -r150 -dJPEGQ=85 \
        -sOutputFile="$work/gs-$name/page-%05d.jpg" "$pdf")
    t_ppm=$(seconds pdftoppm -jpeg -jpegopt quality=85 -r 150 "$pdf" "$work/ppm-$name/page")
    printf '%-30s %6s %9s %9s %9s %9s %9s\n' "$name" "$(pages "$pdf")" "$t_ours" "$t_gs" "$t_ppm" \
        "$(ratio "$t_gs" "$t_ours")" "$(ratio "$t_ppm" "$t_ours")"
    sum_ours=$(add "$sum_ours" "$t_ours" "$t_gs")
    sum_gs=$(add "$sum_gs" "$t_gs" "$t_ours")
    sum_ppm=$(add "$sum_ppm" "$t_ppm" "$t_ours")
    rm -rf "$work/ours-$name" "$work/gs-$name" "$work/ppm-$name"
done
printf '%-30s %6s %9s %9s %9s %9s %9s\n' "all books" "" "$sum_ours" "$sum_gs" "$sum_ppm" \
    "$(ratio "$sum_gs" "$sum_ours")" "$(ratio "$sum_ppm" "$sum_ours")"
