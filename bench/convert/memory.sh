#!/bin/sh
# Peak memory of the converter and the renderer on small inputs that declare huge contents:
#   not-an-ebook-3g.mobi   a 3 GB file that is no e-book (sparse: it takes no disk space)
#   not-an-ebook-40g.mobi  the same at 40 GB
#   huge-jpeg.mobi         a MOBI 6 book of one paragraph and one 45,000 x 45,000 pixel JPEG (8 MB)
#   huge-png.mobi          the same with a 45,000 x 45,000 pixel PNG (2 MB)
#   huge-pages.pdf         a PDF of under 1 KB declaring two pages of 200 x 200 inches
# The files go through ebook-convert; the PDFs it writes of the two books, and huge-pages.pdf,
# go through pdf2jpg (150 dpi). Prints, for each, the
# exit status, the wall-clock seconds and the peak resident memory that `/usr/bin/time -v` reports.
# The aim: under 1 GB for every input. The hostile books (reproducers of faults, huge attributes,
# styles and tables) are hostile.sh's.
#
# usage: bench/convert/memory.sh [BUILD_DIR]
#   BUILD_DIR  the CMake build folder (default: build beside this repository's top)
# Needs python3 (it writes the pictures) and GNU time (/usr/bin/time).
set -eu

here=$(cd "$(dirname -- "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
convert=$build/tools/ebook-convert
render=$build/bin/ps/pdf2jpg
mobiwrite=$build/tools/mobiwrite
for tool in "$convert" "$render" "$mobiwrite"; do
    [ -x "$tool" ] || { echo "missing $tool: build ebook-convert, pdf2jpg and mobiwrite first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time: install the package time" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/brindle-memory-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

truncate -s 3G not-an-ebook-3g.mobi
truncate -s 40G not-an-ebook-40g.mobi
python3 - <<'PYTHON'
import struct
side = 45000
# A baseline greyscale JPEG of one flat grey: every 8 x 8 block is a 1-bit DC code and a 1-bit
# end-of-block code, so the file is side^2 / 256 bytes.
def segment(marker, body):
    return marker + struct.pack('>H', len(body) + 2) + body
one_code = bytes([1] + [0] * 15 + [0])  # one code of length 1, for symbol 0
jpeg = b'\xff\xd8'
jpeg += segment(b'\xff\xdb', b'\x00' + bytes([1] * 64))
jpeg += segment(b'\xff\xc0', struct.pack('>BHHB', 8, side, side, 1) + b'\x01\x11\x00')
jpeg += segment(b'\xff\xc4', b'\x00' + one_code) + segment(b'\xff\xc4', b'\x10' + one_code)
jpeg += segment(b'\xff\xda', b'\x01\x01\x00\x00\x3f\x00')
blocks = ((side + 7) // 8) ** 2
with open('huge.jpeg', 'wb') as f:
    f.write(jpeg)
    bits = 2 * blocks
    f.write(bytes(bits // 8))
    if bits % 8:
        f.write(bytes([0xff >> (bits % 8)]))
    f.write(b'\xff\xd9')

# Two pages of 14,400 x 14,400 points, the largest a PDF page may be: 30,000 x 30,000 pixels at 150 dpi.
objects = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >>',
           b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] >>',
           b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] >>']
pdf = b'%PDF-1.4\n'
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(pdf))
    pdf += b'%d 0 obj\n' % number + body + b'\nendobj\n'
xref = len(pdf)
pdf += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
pdf += b''.join(b'%010d 00000 n \n' % o for o in offsets)
pdf += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
open('huge-pages.pdf', 'wb').write(pdf)
PYTHON
# A greyscale PNG of the same size: hostile.py's cover, written into a folder of its own.
python3 "$here/hostile.py" cover 45000 png-cover
mv png-cover/cover.png huge.png
for kind in jpeg png; do
    printf '<html><body><p>One paragraph before a very large picture.</p><img src="huge.%s"></body></html>\n' "$kind" >"huge-$kind.html"
    "$mobiwrite" -t "Huge $kind" "huge-$kind.mobi" "huge-$kind.html"
done
mkdir pages

# measure NAME INPUT_SIZE COMMAND...: one row of the table.
measure() {
    name=$1; size=$2; shift 2
    status=0
    /usr/bin/time -v -o time.log "$@" >/dev/null 2>run.log || status=$?
    seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i]; print s }' time.log)
    peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' time.log)
    printf '%-24s %10s %6s %9s %12s\n' "$name" "$size" "$status" "$seconds" "$peak"
    sed 's/^/    /' run.log | head -n 3
}
human() { ls -l "$1" | awk '{ s = $5; u = "B"; if (s >= 1073741824) { s /= 1073741824; u = "GB" } else if (s >= 1048576) { s /= 1048576; u = "MB" } else if (s >= 1024) { s /= 1024; u = "KB" } printf "%.1f %s", s, u }'; }

echo "Peak memory on small inputs, $(date -u '+%Y-%m-%d %H:%M UTC'), $build"
echo
printf '%-24s %10s %6s %9s %12s\n' input size exit seconds "peak MB"
for input in not-an-ebook-3g.mobi not-an-ebook-40g.mobi huge-jpeg.mobi huge-png.mobi; do
    measure "$input" "$(human "$input")" "$convert" "$input" "${input%.mobi}.pdf"
done
# The converted books' pages, then the huge pages.
for pdf in huge-jpeg.pdf huge-png.pdf huge-pages.pdf; do
    [ -f "$pdf" ] || continue
    measure "$pdf (pdf2jpg)" "$(human "$pdf")" "$render" -r 150 "$pdf" pages/page
    rm -f pages/*
done
