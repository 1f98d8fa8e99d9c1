#!/usr/bin/env bash
# The batch command against the same books through the window's run, and against calibre's
# ebook-convert plus pdftoppm by hand when calibre is installed.
#
#   bench/batch/batch-bench.sh [ROUNDS]
#
# 1. The shared corpus (../shared/corpus: five books, one of them of 13,000 pages, and a damaged
#    one) converted by `brindlework --convert` and by the window's "Start Converting" (run_bench,
#    offscreen), alternated ROUNDS (default 2) times, best of each. Goal: equal within noise, as
#    both are the same run (ConvertBooks) with another host.
# 2. When calibre's ebook-convert and pdftoppm are on PATH: the corpus's short books by hand (each
#    book to PDF with calibre, then pdftoppm at 150 dpi, JPEG quality 85) against the batch command
#    on the same books. The long book too when CALIBRE_LONG=1 (calibre takes long over it).
#    Without calibre the comparison is skipped, and the output says so.
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-2}
corpus=$(realpath ../shared/corpus)
# A build folder of its own, so that the user's build/ keeps its options.
build=build-bench
cmake -S . -B "$build" -DBRINDLE_TESTS=OFF >/dev/null
cmake --build "$build" --parallel --target run_bench brindlework >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TEMP="$scratch/work"
mkdir -m 700 "$TEMP"

now() { date +%s.%N; }
since() { awk -v s="$1" -v e="$(now)" 'BEGIN { printf "%.3f", e - s }'; }
best() { sort -g | head -1; }

# Seconds for BOOK... through the batch command.
batch() {
    local out="$scratch/out-batch" start
    rm -rf "$out"
    start=$(now)
    "$build"/bin/brindlework --convert --to "$out" "$@" >"$scratch/batch.txt" || true
    since "$start"
}

# Seconds for BOOK... through the window, click to "Done.".
window() {
    local out="$scratch/out-window" whole own children
    rm -rf "$out"; mkdir "$out"
    read -r whole own children < <("$build"/bench/run_bench "$out" "$@" 2>/dev/null)
    echo "$whole"
}

# Seconds for BOOK... by hand with calibre and poppler. Calibre's PDF output needs a display or
# Qt's offscreen platform, and as root its web engine must run without its sandbox.
calibre_by_hand() {
    local out="$scratch/out-calibre" start book name
    export QT_QPA_PLATFORM=offscreen
    if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox; fi
    rm -rf "$out"; mkdir "$out"
    start=$(now)
    for book in "$@"; do
        name=$(basename "${book%.*}")
        if ebook-convert "$book" "$scratch/calibre.pdf" >/dev/null 2>&1; then
            pdftoppm -jpeg -jpegopt quality=85 -r 150 "$scratch/calibre.pdf" "$out/$name"
        fi
        rm -f "$scratch/calibre.pdf"
    done
    since "$start"
}

pages() { find "$1" -name '*.jpg' | wc -l; }

compare() {
    local name=$1 first=$2 second=$3; shift 3
    local a=() b=() x y
    for r in $(seq "$rounds"); do
        a+=("$($first "$@")")
        b+=("$($second "$@")")
    done
    x=$(printf '%s\n' "${a[@]}" | best)
    y=$(printf '%s\n' "${b[@]}" | best)
    echo "$name: $first ${a[*]} s; $second ${b[*]} s"
    awk -v x="$x" -v y="$y" -v n="$name" -v f="$first" -v s="$second" 'BEGIN {
        printf "%s: best %s %.3fs, best %s %.3fs, ratio %s/%s %.3f\n", n, f, x, s, y, f, s, x / y }'
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
compare "shared corpus" batch window "$corpus"/*.mobi
echo "pages: batch $(pages "$scratch/out-batch"), window $(pages "$scratch/out-window")"
grep -c '^OK ' "$scratch/batch.txt" | sed 's/^/books converted by the batch command: /'

if command -v ebook-convert >/dev/null && command -v pdftoppm >/dev/null; then
    short=()
    for book in "$corpus"/*.mobi; do
        if [ "${CALIBRE_LONG:-0}" = 1 ] || [ "$(stat -c %s "$book")" -lt 1000000 ]; then short+=("$book"); fi
    done
    echo "calibre: $(ebook-convert --version | head -1)"
    compare "short books" batch calibre_by_hand "${short[@]}"
    echo "pages: batch $(pages "$scratch/out-batch"), calibre $(pages "$scratch/out-calibre")"
else
    echo "calibre's ebook-convert (or pdftoppm) is not installed: the comparison by hand is skipped"
fi
