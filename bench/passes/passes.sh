#!/bin/sh
# The converter's markup passes: what each costs, and that the cost stays linear.
#
#   bench/passes/passes.sh [BUILD_DIR] [N]
#
# 1. The time of every pass (pass_times) on the corpus books, beside the whole converter's time
#    on the same book: no pass may cost more than a tenth of the layout (the converter's time
#    less the decoding and the passes).
# 2. The shapes that made the passes quadratic (quadratic.py: stray end tags against a deep
#    stack, unclosed comments, "@import" in running text), each at N and 2N (default 100000):
#    the passes' time and the converter's time and peak memory at both sizes, and the ratio of
#    the passes' times (linear: about 2). Style sheets that import each other many times are a
#    test (MarkupPassesTest.cpp): a MOBI 6 book cannot carry the sheets.
# Needs python3 and GNU time (/usr/bin/time).
set -eu
here=$(cd "$(dirname -- "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
n=${2:-100000}
corpus=$top/../shared/corpus
cmake --build "$build" --target pass_times ebook-convert mobiwrite >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/brindle-passes-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

passes_total() { # BOOK: the sum of the passes' seconds
    "$build/bench/pass_times" "$1" | awk '/^  / && $1 != "decoding" { s += $(NF-1) } END { printf "%.3f", s }'
}
convert() { # BOOK: "seconds peak-KB" of the converter
    /usr/bin/time -f "%e %M" -o "$work/time" "$build/tools/ebook-convert" "$1" "$work/out.pdf" 2>/dev/null || true
    tail -n 1 "$work/time"
}

echo "== every pass on the corpus (seconds of processor time, all chapters)"
for book in "$corpus"/*.mobi; do
    [ -f "$book" ] || continue
    "$build/bench/pass_times" "$book" 2>/dev/null || true
    echo "  converter (seconds, peak KB): $(convert "$book")"
done

echo
echo "== linear in the size: each shape at N=$n and 2N"
printf '%-12s %10s %10s %10s %10s %10s %8s\n' shape passes-N passes-2N convert-N convert-2N peakKB-2N ratio
for shape in stray comments importtext; do
    for size in "$n" $((2 * n)); do
        python3 "$here/quadratic.py" "$shape" "$size" > "$work/$shape-$size.html"
        "$build/tools/mobiwrite" -t Q "$work/$shape-$size.mobi" "$work/$shape-$size.html"
    done
    p1=$(passes_total "$work/$shape-$n.mobi")
    p2=$(passes_total "$work/$shape-$((2 * n)).mobi")
    c1=$(convert "$work/$shape-$n.mobi")
    c2=$(convert "$work/$shape-$((2 * n)).mobi")
    printf '%-12s %10s %10s %10s %10s %10s %8s\n' "$shape" "$p1" "$p2" "${c1% *}" "${c2% *}" "${c2#* }" \
        "$(awk -v a="$p1" -v b="$p2" 'BEGIN { printf "%.2f", (a > 0 ? b / a : 0) }')"
done
echo "ratio: the passes' time at 2N over their time at N"
