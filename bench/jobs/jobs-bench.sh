#!/usr/bin/env bash
# The batch command with two books at once against one book after the other, on this machine.
#
#   bench/jobs/jobs-bench.sh [ROUNDS]
#
# 1. Twenty small books (the shared corpus's short books and the program's samples, copied round
#    to twenty) converted with --jobs 1 and with --jobs 2, alternated ROUNDS (default 5) times;
#    the medians of the wall times and their ratio. Goal on 2 cores: --jobs 2 at least 1.7 times
#    faster.
# 2. One long book (LONG_BOOK, default the corpus's buffer_manual_mobi6.mobi at --dpi 36, about
#    14,000 pages) with --jobs 1 and --jobs 2, alternated LONG_ROUNDS (default 1) times; the
#    medians and their ratio. Goal: --jobs 2 no slower (a ratio of 1.0 within noise). With one
#    book both run the same steps, so take LONG_ROUNDS=2 or more: the second run of a pair pays
#    for the disk and cache the first one left.
# Both runs check that --jobs 2 printed the same lines and wrote the same images as --jobs 1.
# The machine may be shared: the load averages before and after are printed beside the figures.
# Uses the build folder BUILD (default build/), building the program there first.
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-5}
long_rounds=${LONG_ROUNDS:-1}
build=${BUILD:-build}
corpus=$(realpath ../shared/corpus)
long_book=${LONG_BOOK:-$corpus/buffer_manual_mobi6.mobi}
long_options=${LONG_OPTIONS:---dpi 36}
cmake --build "$build" --target brindlework pdf2jpg >/dev/null
program=$(realpath "$build/bin/brindlework")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TEMP="$scratch/work"
mkdir -m 700 "$TEMP"
unset DISPLAY WAYLAND_DISPLAY

mkdir "$scratch/small"
small=("$corpus"/quickstart_*.mobi "$corpus"/pictures_mobi6.mobi "$build"/bin/Samples/*.mobi)
for k in $(seq 1 20); do
    cp "${small[$(( (k - 1) % ${#small[@]} ))]}" "$scratch/small/book$(printf %02d "$k").mobi"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One batch run: JOBS OUTPUT_FOLDER OPTIONS_AND_BOOKS...; prints its wall seconds and the processor
# seconds of the program and its children; its lines in OUTPUT_FOLDER.txt.
run() {
    local jobs=$1 out=$2 TIMEFORMAT='%R %U %S'
    shift 2
    rm -rf "$out"
    # The pages of the run before are written out first, so that no run pays for another's.
    sync
    { time "$program" --convert --jobs "$jobs" --to "$out" "$@" >"$out.txt" 2>"$out.err" || true; } 2>&1 |
        awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}

# Alternates --jobs 1 and --jobs 2 ROUNDS times over the books; prints the medians and the ratio.
compare() {
    local label=$1 rounds=$2 one two
    shift 2
    : >"$scratch/one.times"
    : >"$scratch/two.times"
    # Each goes first in every other round.
    for round in $(seq 1 "$rounds"); do
        if [ $((round % 2)) = 1 ]; then
            run 1 "$scratch/out1" "$@" >>"$scratch/one.times"
            run 2 "$scratch/out2" "$@" >>"$scratch/two.times"
        else
            run 2 "$scratch/out2" "$@" >>"$scratch/two.times"
            run 1 "$scratch/out1" "$@" >>"$scratch/one.times"
        fi
    done
    if ! cmp -s "$scratch/out1.txt" "$scratch/out2.txt" || ! diff -r -x .brindlework-pages "$scratch/out1" "$scratch/out2" >/dev/null; then
        echo "$label: --jobs 2 gave other lines or images than --jobs 1" >&2
        exit 1
    fi
    one=$(cut -d' ' -f1 "$scratch/one.times" | median)
    two=$(cut -d' ' -f1 "$scratch/two.times" | median)
    printf '%-38s --jobs 1 %8.3f s   --jobs 2 %8.3f s   --jobs 1 / --jobs 2 = %.2f   (%s rounds, medians)\n' \
        "$label" "$one" "$two" "$(awk -v a="$one" -v b="$two" 'BEGIN { print a / b }')" "$rounds"
    # The same work either way: a --jobs 2 that gains less than it should on a busy machine shows
    # here whether it lost processor time or only waited for it.
    printf '%-38s processor time: --jobs 1 %8.3f s   --jobs 2 %8.3f s   (medians)\n' "" \
        "$(cut -d' ' -f2 "$scratch/one.times" | median)" "$(cut -d' ' -f2 "$scratch/two.times" | median)"
}

echo "processors online: $(getconf _NPROCESSORS_ONLN)"
echo "load before: $(uptime)"
compare "twenty small books" "$rounds" "$scratch"/small/*.mobi
# shellcheck disable=SC2086 # the options are words
compare "one long book ($(basename "$long_book"))" "$long_rounds" $long_options "$long_book"
echo "load after:  $(uptime)"
