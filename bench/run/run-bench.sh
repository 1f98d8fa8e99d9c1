#!/usr/bin/env bash
# The whole run of one long book (click to "Done.") against the same work done by hand: the
# converter and the page script run directly on the same book. The difference is the program's own
# share: provisioning (writing and unpacking the converter archive), polling, copying the images.
#
#   bench/run/run-bench.sh [BOOK]      (default: the corpus's long book)
set -euo pipefail
cd "$(dirname "$0")/../.."
book=${1:-$(realpath ../shared/corpus/buffer_manual_mobi6.mobi)}
# A build folder of its own, so that the user's build/ keeps its options.
build=build-bench
cmake -S . -B "$build" -DBRINDLE_TESTS=OFF >/dev/null
cmake --build "$build" --parallel --target run_bench >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TEMP="$scratch/work"
mkdir -m 700 "$TEMP" "$scratch/out" "$scratch/hand"

echo "book: $book"
read -r whole own children < <("$build"/bench/run_bench "$book" "$scratch/out")
pages=$(ls "$scratch/out" | wc -l)
echo "whole run, click to Done.: ${whole}s ($pages page images)"
awk -v o="$own" -v c="$children" 'BEGIN {
  printf "processor time: the program itself %.3fs, the converter and the page script %.3fs; own share %.1f%%\n", o, c, o * 100 / (o + c)
}'

# By hand: the converter straight from the archive the program carries, then the page script.
unzip -q "$build"/tools/converter.zip -d "$scratch/hand/calibre"
cp -r "$build"/bin/ps "$scratch/hand/ps"
start=$(date +%s.%N)
"$scratch/hand/calibre/ebook-convert" "$book" "$scratch/hand/ps/current.pdf"
mid=$(date +%s.%N)
(cd "$scratch/hand/ps" && ./pdf2tiff.sh)
end=$(date +%s.%N)
awk -v s="$start" -v m="$mid" -v e="$end" -v w="$whole" 'BEGIN {
  printf "by hand: converter %.3fs + page script %.3fs = %.3fs\n", m - s, e - m, e - s
  printf "ratio whole/by hand: %.3f; wall-clock difference: %.1f%% of the whole\n", w / (e - s), (w - (e - s)) * 100 / w
}'
