#!/bin/sh
# Extraction speed of the unzip engine beside Info-ZIP unzip, on one archive of the size of the
# converter archive (about 40 MB, 750 members: program files that compress somewhat, text that
# compresses well, and a few already-compressed files).
#
#   bench/unzip/run.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build) is a configured build tree; the script builds the driver unzip_bench
# there. Each tool extracts the archive RUNS times (default 5) into an emptied folder; the median
# wall time of each and their ratio (engine / unzip, below 1 means the engine is faster) are printed.
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
runs=${2:-5}
case $build in /*) ;; *) build=$repo/$build ;; esac

cmake --build "$build" --target unzip_bench >/dev/null
driver=$build/bench/unzip_bench
command -v unzip >/dev/null || { echo "Info-ZIP unzip is missing (apt-get install unzip)" >&2; exit 1; }
command -v zip >/dev/null || { echo "Info-ZIP zip is missing (apt-get install zip)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The archive: 710 files in 41 nested folders (751 members), of the same sizes and kinds every time.
tree=$work/tree
i=0
while [ $i -lt 710 ]; do
  dir=$tree/lib/pkg$((i % 10))/sub$((i % 3))
  mkdir -p "$dir"
  case $((i % 10)) in
    0|1|2|3|4)  # program files: half random, half repetitive
      head -c $((36000 + (i * 7919) % 54000)) /dev/urandom > "$dir/mod$i.so"
      seq $((i * 100)) $((i * 100 + 6000)) >> "$dir/mod$i.so" ;;
    5|6|7|8)    # text
      seq -f "line %g of the resource text, which repeats its words" 1 $((800 + i % 900)) > "$dir/res$i.py" ;;
    9)          # already compressed
      head -c $((110000 + (i * 104729) % 180000)) /dev/urandom > "$dir/data$i.bin" ;;
  esac
  i=$((i + 1))
done
(cd "$tree" && zip -qr "$work/bench.zip" .)
members=$(unzip -Z1 "$work/bench.zip" | wc -l)
size=$(stat -c %s "$work/bench.zip")
echo "archive: $members members, $((size / 1048576)) MiB packed, $(du -sm "$tree" | cut -f1) MiB unpacked"

# Wall time of one extraction into an emptied folder, appended to the file $1.
timed() {
  log=$1
  shift
  rm -rf "$work/out"
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$start $end" | awk '{printf "%.4f\n", $2 - $1}' >> "$log"
}
median() { sort -n "$1" | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'; }

# One untimed run of each warms the page cache and checks that both give the same files.
rm -rf "$work/out" && "$driver" "$work/bench.zip" "$work/out" && mv "$work/out" "$work/engine-out"
rm -rf "$work/out" && unzip -q "$work/bench.zip" -d "$work/out" && mv "$work/out" "$work/unzip-out"
diff -r "$work/engine-out" "$work/unzip-out" >/dev/null || { echo "the engine and unzip disagree" >&2; exit 1; }
rm -rf "$work/engine-out" "$work/unzip-out"

# The two tools take turns, so that a change in the machine's load falls on both.
: > "$work/engine.times"
: > "$work/unzip.times"
n=0
while [ $n -lt "$runs" ]; do
  timed "$work/engine.times" "$driver" "$work/bench.zip" "$work/out"
  timed "$work/unzip.times" unzip -q -o "$work/bench.zip" -d "$work/out"
  n=$((n + 1))
done
engine=$(median "$work/engine.times")
infozip=$(median "$work/unzip.times")
echo "$engine" | awk '{printf "engine (libvbuzip10.so): %.3f s (median of '"$runs"')\n", $1}'
echo "$infozip" | awk '{printf "Info-ZIP unzip:          %.3f s (median of '"$runs"')\n", $1}'
echo "$engine $infozip" | awk '{printf "ratio engine / unzip:    %.2f\n", $1 / $2}'
