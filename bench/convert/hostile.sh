#!/bin/sh
# Time and peak memory of the converter on hostile books, each at two sizes: the reproducers of
# tests/tools/repro (a chapter that hung, crashed or lost text), the superlinear shapes of
# bench/passes/quadratic.py and the measured shapes of hostile.py (stray end tags after many open
# list items, a huge attribute, a huge <style> in every chapter or in one HTML file, @import
# chains, a million table cells, a huge PNG cover).
#
#   bench/convert/hostile.sh [BUILD_DIR] [CASE-PATTERN]
#
# Every book is converted REPEAT times (default 3); the row shows the run of least processor time
# (user + system: steadier than the wall clock on a shared machine), its peak resident memory,
# and the ratio of the processor times at the two sizes (linear: about 2). Goal: every one
# under 10 s and 1 GB, and a ratio of at most 2.2. TIMEOUT (default 120 s) bounds each run.
# SCALE (default 1) multiplies both sizes of every case: cases under a second are noisy, and a
# ratio is better judged at a larger size (SCALE=8 bench/convert/hostile.sh build strayitems).
# The raw chapters of the fuzz target (harness-*.bin, crash-*) go through markup_chain, the
# driver of the fuzz target, rather than a book. Needs python3 and GNU time (/usr/bin/time).
set -eu
here=$(cd "$(dirname -- "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
pattern=${2:-.}
repeat=${REPEAT:-3}
limit=${TIMEOUT:-120}
scale=${SCALE:-1}
repro=$top/tests/tools/repro
# A folder without build.ninja is taken as it is (a copy of an earlier build's tools/, to compare).
[ ! -f "$build/build.ninja" ] || cmake --build "$build" --target ebook-convert mobiwrite markup_chain >/dev/null
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time: install the package time" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/brindle-hostile-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# run BOOK: "cpu-seconds peak-MB exit" of the best of $repeat runs.
run() {
    best=""
    i=0
    while [ "$i" -lt "$repeat" ]; do
        i=$((i + 1))
        status=0
        case $1 in
        *.bin) /usr/bin/time -f '%U %S %M' -o "$work/time" timeout "$limit" "$build/tools/markup_chain" "$1" \
                   >/dev/null 2>"$work/log" || status=$? ;;
        *) /usr/bin/time -f '%U %S %M' -o "$work/time" timeout "$limit" "$build/tools/ebook-convert" "$1" \
               "$work/out.pdf" >/dev/null 2>"$work/log" || status=$? ;;
        esac
        row=$(tail -n 1 "$work/time" | awk -v s="$status" '{ printf "%.2f %.0f %s", $1 + $2, $3 / 1024, s }')
        best=$(printf '%s\n%s\n' "$best" "$row" | awk 'NF && (b == "" || $1 < c) { b = $0; c = $1 } END { print b }')
        [ "$status" -eq 124 ] && break # a timeout is not run again
    done
    echo "$best"
}

# book NAME KIND N: makes $work/NAME-N.{mobi,epub,bin} and prints its path.
book() {
    dir=$work/$1-$3
    rm -rf "$dir" && mkdir -p "$dir"
    case $2 in
    quadratic) python3 "$top/bench/passes/quadratic.py" "$1" "$3" >"$dir/book.html" ;;
    repeat:*.bin | repeat:crash-*)
        python3 -c 'import sys; sys.stdout.buffer.write(open(sys.argv[1], "rb").read() * int(sys.argv[2]))' \
            "$repro/${2#repeat:}" "$3" >"$dir.bin"
        echo "$dir.bin"; return ;;
    repeat:*) python3 "$here/hostile.py" repeat "$3" "$dir" "$repro/${2#repeat:}" ;;
    *) python3 "$here/hostile.py" "$2" "$3" "$dir" ;;
    esac
    for ready in "$dir/book.epub" "$dir/book.htm"; do
        if [ -f "$ready" ]; then echo "$ready"; return; fi
    done
    cover=""
    [ -f "$dir/cover.png" ] && cover="-c cover.png"
    # shellcheck disable=SC2086
    "$build/tools/mobiwrite" -p "$repro" $cover -t "$1" "$dir/book.mobi" "$dir/book.html" >/dev/null
    echo "$dir/book.mobi"
}

# measure NAME KIND N1 N2: one row.
measure() {
    echo "$1" | grep -Eq -- "$pattern" || return 0
    set -- "$1" "$2" $(($3 * scale)) $(($4 * scale))
    a=$(run "$(book "$1" "$2" "$3")")
    b=$(run "$(book "$1" "$2" "$4")")
    rm -rf "$work/$1"-*
    set -- "$1" "$3" "$4" $a $b
    ratio=$(awk -v a="$4" -v b="$7" 'BEGIN { printf "%.2f", (a > 0.05 ? b / a : 0) }')
    printf '%-30s %9s %9s | %7s %7s %4s | %7s %7s %4s | %6s\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" "$9" "$ratio"
}

echo "Hostile books, $(date -u '+%Y-%m-%d %H:%M UTC'), best of $repeat by processor time, $build"
echo "uptime: $(uptime)"
echo
printf '%-30s %9s %9s | %7s %7s %4s | %7s %7s %4s | %6s\n' case N1 N2 cpu-s MB exit cpu-s MB exit ratio
for f in pagebreak-min pagebreak-mobi6 newline-pagebreak emptyspan-pagebreak td-min td-outside-table nul-byte \
    png-small-lie prog65k-lie; do
    measure "$f" "repeat:$f.html" 4000 8000
done
measure table60rows repeat:table60rows.html 500 1000
for f in harness-newline-pagebreak.bin harness-timeout-emptyanchors.bin; do
    measure "${f%.bin}" "repeat:$f" 4000 8000
done
for f in crash-9a73cda64ed9bd66034e192efd3ef0481a3dce85 crash-dbc34217f29f8a6b8c0ba2a1918c681a642ff08a; do
    measure "$(echo "$f" | cut -c1-14)" "repeat:$f" 200 400 # 3 and 16 KB each
done
measure stray quadratic 100000 200000
measure comments quadratic 100000 200000
measure importtext quadratic 100000 200000
measure onepara quadratic 100000 200000
measure unclosedp quadratic 60000 120000
measure strayitems strayitems 40000 80000
measure attribute attribute 2 4
measure headstyle headstyle 3 6
measure htmlstyle htmlstyle 3 6
measure imports imports 5 10
measure cells cells 500000 1000000
measure cover cover 30000 60000
echo
echo "N1, N2: the two sizes (repeats of a reproducer's body; words, tags or cells; MB; pixels a side)."
echo "ratio: processor time at N2 over that at N1 (0: too short to tell)."
