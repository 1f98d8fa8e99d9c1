#!/bin/sh
# The layout's property test over many seeds: books of random structure, each word a token of its
# own, converted and checked (every token on a page once, in order, inside the text area; no
# blank page). Books that fail are kept in KEEP_FOLDER for a closer look.
#
# usage: bench/convert/layout-property.sh [FIRST_SEED] [COUNT] [BUILD_DIR]
#   defaults: 1000 200 build (beside this repository's top); KEEP_FOLDER default: a new folder in /tmp
set -eu

here=$(cd "$(dirname -- "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
first=${1:-1000}
count=${2:-200}
build=${3:-$top/build}
keep=${KEEP_FOLDER:-$(mktemp -d "${TMPDIR:-/tmp}/brindle-property-XXXXXX")}

[ -x "$build/tests/test_layout" ] || { echo "missing $build/tests/test_layout: build the target test_layout first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/brindle-property-home-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

echo "seeds $first to $((first + count - 1)); failing books go to $keep"
HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache QT_QPA_PLATFORM=offscreen \
LAYOUT_SEEDS=$first:$count LAYOUT_KEEP=$keep \
    "$build/tests/test_layout" --gtest_filter='LayoutProperty.*' | grep -E 'seed|Which is: "|PASSED|FAILED' || true
