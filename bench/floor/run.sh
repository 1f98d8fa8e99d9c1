#!/usr/bin/env bash
# Every speed figure of the conversion as a ratio to its floor or its peer, all measured in the
# same run on the same machine:
#
#   renderer    pdf2jpg's processor time   / (drawing alone + encoding alone)        goal <= 1.15
#               pdf2jpg's wall time        / its own processor time (2 processors)   goal <= 0.55
#               and, with perf, its busiest thread's run time / all its threads' run time
#   converter   ebook-convert's processor time / the layout alone (no markup passes)
#   whole book  brindlework --convert, wall / (converter + (drawing + encoding) / 2) goal <= 1.15
#   batch       --jobs 2 / --jobs 1 on 20 small books, wall                        goal <= 1/1.7
#   peers       ours / calibre's ebook-convert + Ghostscript, wall (when installed)
#
# usage: bench/floor/run.sh [BUILD_DIR] [BOOK]
#   BUILD_DIR  the CMake build folder (default: build beside this repository's top)
#   BOOK       a MOBI book (default: the shared corpus's longest, buffer_manual_mobi6.mobi)
# ROUNDS (default 3) runs of each measurement; the median is reported. PEER_BOOKS (default: the
# corpus's four short books) are the books of the calibre comparison: calibre 6.13 does not
# convert the long manual (it runs out of memory after minutes). The processor times come from
# GNU time (user + system); drawing alone and encoding alone from bench/floor/FloorParts.cpp,
# the layout alone from bench/floor/LayoutAlone.cpp. It asserts nothing.
set -euo pipefail

here=$(cd "$(dirname -- "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
book=$(realpath "${2:-$top/../shared/corpus/buffer_manual_mobi6.mobi}")
rounds=${ROUNDS:-3}
corpus=$(realpath "$top/../shared/corpus")

cmake --build "$build" --target ebook-convert pdf2jpg brindlework vbuzip10 sample_books floor_parts layout_alone >/dev/null
converter=$build/tools/ebook-convert
renderer=$build/bin/ps/pdf2jpg
program=$build/bin/brindlework

scratch=$(mktemp -d "${TMPDIR:-/tmp}/brindle-floor-XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
export TEMP="$scratch/work"
mkdir -m 700 "$TEMP"

# cpu_wall FILE COMMAND...: runs the command (its output to $scratch/out.log) and appends
# "processor-seconds wall-seconds" to FILE.
cpu_wall() {
    local file=$1; shift
    /usr/bin/time -f '%U %S %e' -o "$scratch/time.txt" "$@" >"$scratch/out.log" 2>&1 || {
        echo "failed: $*" >&2; tail -n 3 "$scratch/out.log" >&2; exit 1; }
    awk '{ printf "%.3f %.3f\n", $1 + $2, $3 }' "$scratch/time.txt" >>"$file"
}
# median FILE COLUMN
median() { awk -v c="$2" '{ print $c }' "$1" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
row() { printf '%-44s %9s %9s %7s  %s\n' "$@"; }

echo "Brindlework floor benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(getconf _NPROCESSORS_ONLN) processors," \
     "load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "book: $(basename -- "$book"); medians of $rounds runs; seconds"

pdf=$scratch/book.pdf
for r in $(seq "$rounds"); do
    cpu_wall "$scratch/convert" "$converter" "$book" "$pdf"
    cpu_wall "$scratch/layout" "$build/bench/layout_alone" "$book" "$scratch/layout.pdf"
    "$build/bench/floor_parts" -r 150 -q 85 "$pdf" >>"$scratch/parts"
    rm -rf "$scratch/pages"; mkdir "$scratch/pages"
    cpu_wall "$scratch/render" "$renderer" -r 150 -q 85 "$pdf" "$scratch/pages/page"
    rm -rf "$scratch/out"; mkdir "$scratch/out"
    cpu_wall "$scratch/whole" "$program" --convert --to "$scratch/out" "$book"
done
pages=$(awk 'NR == 1 { print $2 }' "$scratch/parts")
colour=$(awk 'NR == 1 { print $4 }' "$scratch/parts")
echo "pages: $pages, $colour of them in colour"
draw=$(median "$scratch/parts" 6)
encode=$(median "$scratch/parts" 8)
floor_render=$(awk -v a="$draw" -v b="$encode" 'BEGIN { printf "%.3f", a + b }')
render_cpu=$(median "$scratch/render" 1)
render_wall=$(median "$scratch/render" 2)
convert_cpu=$(median "$scratch/convert" 1)
layout_cpu=$(median "$scratch/layout" 1)
whole_wall=$(median "$scratch/whole" 2)
floor_whole=$(awk -v c="$convert_cpu" -v r="$floor_render" 'BEGIN { printf "%.3f", c + r / 2 }')

echo
row "figure" "ours" "floor" "ratio" "goal"
row "renderer, processor: pdf2jpg / (draw + encode)" "$render_cpu" "$floor_render" "$(ratio "$render_cpu" "$floor_render")" "<= 1.15 (draw $draw, encode $encode)"
row "renderer, wall / processor on 2 processors" "$render_wall" "$render_cpu" "$(ratio "$render_wall" "$render_cpu")" "<= 0.55"
# On a busy machine the wall clock says little; the run time of pdf2jpg's busiest thread over
# all its threads' run time (from the scheduler, once) is what the wall time would be on two
# processors of its own.
# The scheduler is recorded for the whole machine, so only the threads of this run's process
# (its id written by the shell that becomes it) are counted.
if command -v perf >/dev/null && rm -rf "$scratch/pages" && mkdir "$scratch/pages" &&
    perf sched record -o "$scratch/sched.data" sh -c 'echo $$ >"$0"; exec "$@"' "$scratch/pid" \
        "$renderer" -r 150 -q 85 "$pdf" "$scratch/pages/page" >/dev/null 2>&1; then
    busiest=$(perf sched timehist -s -i "$scratch/sched.data" 2>/dev/null | awk -v pid="$(cat "$scratch/pid")" '
        $1 == "pdf2jpg[" pid "]" || $1 ~ "^pdf2jpg\\[[0-9]+/" pid "\\]$" { s += $4; if ($4 > m) m = $4 }
        END { if (s > 0) printf "%.3f %.3f", m / 1000, s / 1000 }')
    row "renderer, busiest thread / all its threads" "${busiest% *}" "${busiest#* }" \
        "$(ratio "${busiest% *}" "${busiest#* }")" "<= 0.55 (run time by perf sched: the wall time on 2 free processors)"
fi
row "converter, processor: ours / layout alone" "$convert_cpu" "$layout_cpu" "$(ratio "$convert_cpu" "$layout_cpu")" "passes cheap next to the layout"
row "whole book, wall: --convert / floor" "$whole_wall" "$floor_whole" "$(ratio "$whole_wall" "$floor_whole")" "<= 1.15 (floor: converter + (draw + encode) / 2)"

# Twenty small books, one at a time and two at a time.
if "$program" --help 2>/dev/null | grep -q -- '--jobs'; then
    mkdir -p "$scratch/small"
    for k in $(seq -w 1 20); do cp "$build/bin/Samples/Gull Point Light.mobi" "$scratch/small/book$k.mobi"; done
    for r in $(seq "$rounds"); do
        for jobs in 1 2; do
            rm -rf "$scratch/out"; mkdir "$scratch/out"
            cpu_wall "$scratch/jobs$jobs" "$program" --convert --jobs "$jobs" --to "$scratch/out" "$scratch/small"
        done
    done
    one=$(median "$scratch/jobs1" 2)
    two=$(median "$scratch/jobs2" 2)
    row "batch, wall: --jobs 2 / --jobs 1, 20 books" "$two" "$one" "$(ratio "$two" "$one")" "<= 0.59 (1.7 times faster)"
else
    row "batch, wall: --jobs 2 / --jobs 1, 20 books" "-" "-" "-" "not available: the batch command has no --jobs"
fi

# The peers: calibre's converter, then Ghostscript at the same resolution and quality.
calibre=$(command -v ebook-convert || true)
if [ -n "$calibre" ] && [ "$calibre" != "$converter" ] && command -v gs >/dev/null; then
    if [ -n "${PEER_BOOKS:-}" ]; then read -r -a peer_books <<<"$PEER_BOOKS"; else
        peer_books=("$corpus"/quickstart_*.mobi "$corpus"/pictures_mobi6.mobi); fi
    export QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox QT_QPA_PLATFORM=offscreen
    peers() {
        local b name
        for b in "${peer_books[@]}"; do
            name=$(basename -- "$b" .mobi)
            "$calibre" "$b" "$scratch/calibre.pdf" --custom-size 6x8 --unit inch --pdf-page-margin-left 36 \
                --pdf-page-margin-right 36 --pdf-page-margin-top 36 --pdf-page-margin-bottom 36 || return 1
            gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=jpeg -r150 -dJPEGQ=85 \
                -sOutputFile="$scratch/out/$name-%03d.jpg" "$scratch/calibre.pdf" || return 1
        done
    }
    rm -rf "$scratch/out"; mkdir "$scratch/out"
    start=$(date +%s.%N)
    peers >"$scratch/out.log" 2>&1 || { echo "calibre or Ghostscript failed" >&2; tail -n 3 "$scratch/out.log" >&2; exit 1; }
    awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "- %.3f\n", e - s }' >"$scratch/peers"
    rm -rf "$scratch/out"; mkdir "$scratch/out"
    cpu_wall "$scratch/ours" "$program" --convert --to "$scratch/out" "${peer_books[@]}"
    ours=$(median "$scratch/ours" 2)
    theirs=$(median "$scratch/peers" 2)
    row "peers, wall: ours / calibre + Ghostscript" "$ours" "$theirs" "$(ratio "$ours" "$theirs")" \
        "$(ratio "$theirs" "$ours") times faster (${#peer_books[@]} short books, one run)"
else
    row "peers, wall: ours / calibre + Ghostscript" "-" "-" "-" "not available: apt-get install calibre ghostscript"
fi
