#!/usr/bin/env bash
# Whole runs through the window (click to "Done.", offscreen) against the same work done by hand:
# the converter and the page script run directly on the same books, one after the other, as a
# user with both installed would. The difference is the program's own share: the run folder,
# provisioning (writing and unpacking the converter archive, copying ps), waiting, placing images.
#
#   bench/run/run-bench.sh [SMALL_ROUNDS [LONG_ROUNDS]]
#
# Two cases, by hand and through the window alternated SMALL_ROUNDS (default 3) and LONG_ROUNDS
# (default 1) times, best of each reported:
#   twenty small books (copies of a sample book), goal: window <= 1.3 x by hand;
#   one long book (the corpus's manual), goal: window <= 1.05 x by hand.
set -euo pipefail
cd "$(dirname "$0")/../.."
small_rounds=${1:-3}
long_rounds=${2:-1}
small="build/bin/Samples/Gull Point Light.mobi"
long=$(realpath ../shared/corpus/buffer_manual_mobi6.mobi)
cmake -S . -B build -DBRINDLE_BENCH=ON >/dev/null
cmake --build build --target run_bench brindlework >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TEMP="$scratch/work"
mkdir -m 700 "$TEMP" "$scratch/books"
for k in $(seq -w 1 20); do cp "$small" "$scratch/books/book$k.mobi"; done

# The converter and the page script, installed once, as a user would have them.
mkdir -p "$scratch/hand"
unzip -q build/tools/converter.zip -d "$scratch/hand/calibre"
cp -r build/bin/ps "$scratch/hand/ps"

now() { date +%s.%N; }

# Seconds for BOOK... by hand: converter, page script, images moved out.
by_hand() {
    local out="$scratch/out-hand" start end
    rm -rf "$out"; mkdir "$out"
    start=$(now)
    for book in "$@"; do
        "$scratch/hand/calibre/ebook-convert" "$book" "$scratch/hand/ps/current.pdf" 2>/dev/null
        (cd "$scratch/hand/ps" && ./pdf2tiff.sh)
        mv "$scratch/hand/ps"/current*.jpg "$out/"
    done
    end=$(now)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}

# Seconds for BOOK... through the window, click to "Done.".
through_window() {
    local out="$scratch/out-window" whole own children
    rm -rf "$out"; mkdir "$out"
    read -r whole own children < <(build/bench/run_bench "$out" "$@" 2>/dev/null)
    echo "$whole"
}

best() { sort -g | head -1; }

run_case() {
    local name=$1 goal=$2 rounds=$3; shift 3
    local hand=() window=()
    for r in $(seq "$rounds"); do
        hand+=("$(by_hand "$@")")
        window+=("$(through_window "$@")")
    done
    local h w
    h=$(printf '%s\n' "${hand[@]}" | best)
    w=$(printf '%s\n' "${window[@]}" | best)
    echo "$name: by hand ${hand[*]} s; through the window ${window[*]} s"
    awk -v h="$h" -v w="$w" -v g="$goal" -v n="$name" 'BEGIN {
        printf "%s: best by hand %.3fs, best through the window %.3fs, ratio %.3f (goal <= %s)\n", n, h, w, w / h, g }'
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
run_case "twenty small books" 1.3 "$small_rounds" "$scratch/books"/book*.mobi
run_case "one long book" 1.05 "$long_rounds" "$long"
