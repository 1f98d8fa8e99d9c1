#!/usr/bin/env python3
# hostile.py KIND N FOLDER: writes FOLDER/book.html (and the files it needs) for one of the
# measured hostile shapes at size N; the caller makes a book of it (mobiwrite, or zip for EPUB).
#   attribute N : a container whose attribute is 2.5 * N MB around a body of N MB of paragraphs
#   strayitems N: a list of N items without end tags, then N stray end tags
#   headstyle N : a <style> of N MB in the head, and 50 page breaks in the body
#   htmlstyle N : an HTML file (not a book) with a <style> of N MB and N MB of paragraphs
#                 (writes FOLDER/book.htm, which the converter reads as it is)
#   cells N     : one table of N cells (10 per row)
#   cover N     : a greyscale PNG cover of N x N pixels (tiny: one flat colour)
#   imports N   : an EPUB whose 10 style sheets each @import the next N times
#                 (writes FOLDER/book.epub itself)
# The repeat of a reproducer is `repeat FILE N`: its body N times over.
import os, re, struct, sys, zipfile, zlib

kind, n, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
MB = 1 << 20


def page(body, head=''):
    return '<html><head><title>H</title>%s</head><body>\n<p>Alphastart</p>\n%s\n<p>Omegaend</p>\n</body></html>\n' % (head, body)


def paragraphs(size):
    para = '<p>' + ' '.join('word%d' % i for i in range(60)) + '</p>\n'
    return para * max(1, size // len(para))


def write(name, text):
    with open(os.path.join(folder, name), 'w') as f:
        f.write(text)


def png(side):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    deflate = zlib.compressobj(9)
    row = bytes(side + 1)
    data = bytearray()
    for _ in range(side):
        data += deflate.compress(row)
    data += deflate.flush()
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', side, side, 8, 0, 0, 0, 0))
            + chunk(b'IDAT', bytes(data)) + chunk(b'IEND', b''))


if kind == 'attribute':
    write('book.html', page('<div title="%s">\n%s</div>' % ('t' * (5 * n * MB // 2), paragraphs(n * MB))))
elif kind == 'strayitems':
    write('book.html', page('<ul>' + '<li>x ' * n + '</b>' * n + '</ul>'))
elif kind == 'headstyle':
    rules = ''.join('.c%d { margin-left: %dpx; color: #%06x }\n' % (i, i % 50, i) for i in range(n * MB // 40))
    chapter = '<div class="chapter"><h2>Chapter</h2>' + paragraphs(4096) + '</div>'
    write('book.html', page('<mbp:pagebreak/>'.join([chapter] * 50), '<style>\n%s</style>' % rules))
elif kind == 'htmlstyle':
    rules = ''.join('.c%d { margin-left: %dpx; color: #%06x }\n' % (i, i % 50, i) for i in range(n * MB // 40))
    write('book.htm', page(paragraphs(n * MB), '<style>\n%s</style>' % rules))
elif kind == 'cells':
    rows = ''.join('<tr>' + ''.join('<td>%d</td>' % (r * 10 + c) for c in range(10)) + '</tr>\n'
                   for r in range(n // 10))
    write('book.html', page('<table>\n%s</table>' % rows))
elif kind == 'cover':
    with open(os.path.join(folder, 'cover.png'), 'wb') as f:
        f.write(png(n))
    write('book.html', page(paragraphs(4096)))
elif kind == 'imports':
    levels = 10
    sheets = {}
    for level in range(levels):
        nxt = '@import url(s%d.css);\n' % (level + 1) * n if level + 1 < levels else ''
        sheets['s%d.css' % level] = nxt + '.l%d { margin-left: %dpx }\n' % (level, level)
    chapter = ('<?xml version="1.0" encoding="utf-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml"><head>'
               '<title>I</title><link rel="stylesheet" type="text/css" href="s0.css"/></head><body>'
               '<p class="l9">Alphastart</p>%s<p>Omegaend</p></body></html>' % paragraphs(4096))
    manifest = ''.join('<item id="s%d" href="s%d.css" media-type="text/css"/>' % (i, i) for i in range(levels))
    opf = ('<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="id">'
           '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>I</dc:title><dc:identifier id="id">x'
           '</dc:identifier><dc:language>en</dc:language></metadata><manifest>'
           '<item id="c" href="c.xhtml" media-type="application/xhtml+xml"/>%s</manifest>'
           '<spine><itemref idref="c"/></spine></package>' % manifest)
    container = ('<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">'
                 '<rootfiles><rootfile full-path="content.opf" media-type="application/oebps-package+xml"/>'
                 '</rootfiles></container>')
    with zipfile.ZipFile(os.path.join(folder, 'book.epub'), 'w') as z:
        z.writestr(zipfile.ZipInfo('mimetype'), 'application/epub+zip')
        z.writestr('META-INF/container.xml', container, zipfile.ZIP_DEFLATED)
        z.writestr('content.opf', opf, zipfile.ZIP_DEFLATED)
        z.writestr('c.xhtml', chapter, zipfile.ZIP_DEFLATED)
        for name, css in sheets.items():
            z.writestr(name, css, zipfile.ZIP_DEFLATED)
elif kind == 'repeat':
    source = open(sys.argv[4] if len(sys.argv) > 4 else '', encoding='utf-8', errors='surrogateescape').read()
    found = re.search(r'(?is)<body[^>]*>(.*)</body>', source)
    body = found.group(1) if found else source
    head = re.search(r'(?is)^(.*?<body[^>]*>)', source)
    start = head.group(1) if head else '<html><body>'
    with open(os.path.join(folder, 'book.html'), 'w', encoding='utf-8', errors='surrogateescape') as f:
        f.write(start + body * n + '</body></html>\n')
else:
    sys.exit('unknown kind ' + kind)
