#!/bin/sh
# How the converter's time grows with the size of a book. Generated MOBI 6 books (written with
# our mobiwrite), timed with our ebook-convert:
#   chapters    1k, 2k, 4k, 8k and 16k short chapters, each after a top-level page break, and the
#               ratio of each time to the one before (linear cost doubles: ratio about 2);
#   dictionary  13,588 entries, each after a page break, against the same entries in one chapter;
#   paragraphs  25k, 50k, 100k and 200k paragraphs in one chapter (no page break at all),
#               against the same text with a page break every 1,000 paragraphs (cpu s).
# Times are processor seconds (user + system) and wall-clock seconds; ratios use the former.
#
# usage: bench/convert/scale.sh [BUILD_DIR] [SECTION...]
#   BUILD_DIR  the CMake build folder (default: build beside this repository's top)
#   SECTION    chapters, dictionary, paragraphs (default: all three)
# TIMEOUT (seconds, default 900) bounds each conversion; one that runs out prints "failed".
set -eu

here=$(cd "$(dirname -- "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- chapters dictionary paragraphs

convert=$build/tools/ebook-convert
mobiwrite=$build/tools/mobiwrite
for tool in "$convert" "$mobiwrite"; do
    [ -x "$tool" ] || { echo "missing $tool: build the targets ebook-convert and mobiwrite first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/brindle-scale-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# seconds BOOK: converts BOOK and prints the processor seconds (user + system; steadier than the
# wall clock on a shared machine), the wall-clock seconds and the page count, or "failed".
seconds() {
    if ! /usr/bin/time -f "%U %S %e" -o "$work/time" timeout "${TIMEOUT:-900}" "$convert" "$1" "$work/out.pdf" \
            >"$work/output.log" 2>&1; then
        echo "failed - -"
        return 0
    fi
    awk '{ printf "%.2f %.2f ", $1 + $2, $3 }' "$work/time"
    pdfinfo "$work/out.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }'
}
ratio() { echo "$1 $2" | awk '{ if ($1 ~ /^[0-9.]+$/ && $2 ~ /^[0-9.]+$/ && $2 > 0) printf "%.2f", $1 / $2; else print "-" }'; }

# book NAME UNITS BREAK_EVERY KIND: writes $work/NAME.mobi with UNITS entries or paragraphs and a
# top-level page break before every BREAK_EVERY-th one (0: none).
book() {
    awk -v n="$2" -v every="$3" -v kind="$4" 'BEGIN {
        srand(7)
        split("river ferry weather crossing lantern harbour gull tide anchor rope timber keel " \
              "shore island beacon fog chart compass mast sail", words, " ")
        print "<html><head><title>" kind "</title></head><body>"
        for (i = 1; i <= n; i++) {
            if (every > 0 && i > 1 && (i - 1) % every == 0)
                print "<mbp:pagebreak/>"
            if (kind == "chapter") {
                printf "<h2>Chapter %d</h2><p>Chapter %d begins with the river and the ferry.</p>\n", i, i
            } else if (kind == "entry") {
                head = words[int(rand() * 20) + 1] words[int(rand() * 20) + 1] i
                printf "<h3>%s</h3><p><i>noun</i> 1. A %s near the %s. 2. The %s of a %s, as in <b>%s</b>.</p>\n", \
                    head, words[int(rand() * 20) + 1], words[int(rand() * 20) + 1], \
                    words[int(rand() * 20) + 1], words[int(rand() * 20) + 1], head
            } else {
                printf "<p>Paragraph %d tells of the %s, the %s and the %s on the crossing.</p>\n", \
                    i, words[int(rand() * 20) + 1], words[int(rand() * 20) + 1], words[int(rand() * 20) + 1]
            }
        }
        print "</body></html>"
    }' >"$work/$1.html"
    "$mobiwrite" -t "$1" "$work/$1.mobi" "$work/$1.html"
}

echo "Brindlework converter scaling, $(date -u '+%Y-%m-%d %H:%M UTC'), $(getconf _NPROCESSORS_ONLN) processors"
for section in "$@"; do
    echo
    case $section in
    chapters)
        printf '%-28s %8s %10s %10s %8s\n' "chapters (page break each)" pages "cpu s" "wall s" ratio
        previous=
        for n in 1000 2000 4000 8000 16000; do
            book chapters-$n $n 1 chapter
            set -- $(seconds "$work/chapters-$n.mobi")
            printf '%-28s %8s %10s %10s %8s\n' "$n" "$3" "$1" "$2" "$(ratio "$1" "${previous:-x}")"
            previous=$1
        done ;;
    dictionary)
        printf '%-28s %8s %10s %10s\n' "dictionary, 13588 entries" pages "cpu s" "wall s"
        book dictionary-breaks 13588 1 entry
        set -- $(seconds "$work/dictionary-breaks.mobi")
        printf '%-28s %8s %10s %10s\n' "a page break per entry" "$3" "$1" "$2"
        book dictionary-one 13588 0 entry
        set -- $(seconds "$work/dictionary-one.mobi")
        printf '%-28s %8s %10s %10s\n' "one chapter" "$3" "$1" "$2" ;;
    paragraphs)
        printf '%-28s %8s %10s %10s %8s %10s\n' "paragraphs, one chapter" pages "cpu s" "wall s" ratio "breaks/1k"
        previous=
        for n in 25000 50000 100000 200000; do
            book paragraphs-$n $n 0 paragraph
            set -- $(seconds "$work/paragraphs-$n.mobi")
            t=$1; w=$2; p=$3
            book paragraphs-broken-$n $n 1000 paragraph
            set -- $(seconds "$work/paragraphs-broken-$n.mobi")
            printf '%-28s %8s %10s %10s %8s %10s\n' "$n" "$p" "$t" "$w" "$(ratio "$t" "${previous:-x}")" "$1"
            previous=$t
            rm -f "$work"/paragraphs*-$n.*
        done ;;
    *)
        echo "unknown section $section" >&2; exit 2 ;;
    esac
done
