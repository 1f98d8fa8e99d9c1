#!/bin/sh
# Runs the fuzz target over the whole markup chain (every pass and the layout, ASan + UBSan) for
# SECONDS (default 1800), seeded with the chapters of the corpus books, decoded as the converter
# decodes them, and with the hostile chapters of tests/tools/repro.
#
#   tools/fuzz/run-markup-chain.sh [SECONDS] [CORPUS_FOLDER]
#
# Needs clang and libFuzzer (apt-get install clang libclang-rt-14-dev). Builds build-fuzz (the
# fuzz target) and build (the plain driver that writes the seeds) when they are missing. New
# inputs collect in build-fuzz/markup-chain-corpus. The run goes on after a crash, a timeout
# (20 s) or running out of memory (2 GB), each written to build-fuzz/markup-chain-found/ as
# crash-*, timeout-* or oom-*, so that one fault does not end the run.
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-1800}
corpus=${2:-$repo/../shared/corpus}

if [ ! -f "$repo/build-fuzz/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$repo" -B "$repo/build-fuzz" -G Ninja -DBRINDLE_FUZZ=ON -DBRINDLE_TESTS=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$repo/build-fuzz" --target fuzz_markup_chain >/dev/null
cmake --build "$repo/build" --target markup_chain >/dev/null

seeds=$repo/build-fuzz/markup-chain-seeds
found=$repo/build-fuzz/markup-chain-corpus
rm -rf "$seeds"
mkdir -p "$seeds" "$found"
# The corpus without its largest book: its 37 MB of markup would make most seeds alike.
find "$corpus" -name '*.mobi' -size -1M -exec "$repo/build/tools/markup_chain" --seeds "$seeds" {} +
cp "$repo"/tests/tools/repro/*.html "$repo"/tests/tools/repro/*.bin "$repo"/tests/tools/repro/crash-* "$seeds"/

faults=$repo/build-fuzz/markup-chain-found
mkdir -p "$faults"
cd "$repo/build-fuzz"
ASAN_OPTIONS=detect_leaks=0 nice ./tools/fuzz_markup_chain -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 -artifact_prefix="$faults/" \
    "$found" "$seeds"
echo "faults found: $(ls "$faults" | wc -l) (in $faults)"
