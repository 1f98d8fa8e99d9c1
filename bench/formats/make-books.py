#!/usr/bin/env python3
"""Writes one book of about 300 pages (at 6 x 8 inches, 12 pt) in every format the converter
reads besides MOBI: OUT/book.txt, .html, .epub, .fb2, .docx and .odt (through pandoc), and .cbz
(300 pictures).

usage: make-books.py OUT_DIR PICTURE.jpg
The text is generated (seeded): 30 chapters of paragraphs in English-like words, with a table
and the picture in each chapter."""
import os
import random
import sys
import zipfile

out, picture_path = sys.argv[1], sys.argv[2]
picture = open(picture_path, "rb").read()
random.seed(300)
syllables = ["ha", "bour", "light", "tide", "keep", "er", "sea", "wind", "rock", "gull", "ness", "lan", "tern", "ing"]


def word():
    return "".join(random.choice(syllables) for _ in range(random.randint(1, 3)))


def paragraph():
    return " ".join(word() for _ in range(random.randint(40, 90))).capitalize() + "."


chapters = []
for c in range(1, 31):
    chapters.append((f"Chapter {c}", [paragraph() for _ in range(30)], [[word(), word()] for _ in range(4)]))


def write(name, data, mode="w"):
    with open(os.path.join(out, name), mode) as f:
        f.write(data)


def html_body(picture_src):
    parts = []
    for title, paragraphs, rows in chapters:
        parts.append(f"<h1>{title}</h1>")
        parts += [f"<p>{p}</p>" for p in paragraphs[:12]]
        parts.append("<table>" + "".join(f"<tr><td>{a}</td><td>{b}</td></tr>" for a, b in rows) + "</table>")
        parts.append(f'<p><img src="{picture_src}" alt=""/></p>')
        parts += [f"<p>{p}</p>" for p in paragraphs[12:]]
    return "\n".join(parts)


# Plain text
write("book.txt", "\n\n".join(f"{t}\n\n" + "\n\n".join(ps) for t, ps, _ in chapters) + "\n")

# HTML with its picture beside it
write("book.html", f"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Bench</title></head><body>{html_body('harbour.jpg')}</body></html>")
write("harbour.jpg", picture, "wb")

# EPUB: one chapter file per chapter
with zipfile.ZipFile(os.path.join(out, "book.epub"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip")
    z.writestr("META-INF/container.xml", '<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>')
    items, refs = [], []
    for i, (title, ps, rows) in enumerate(chapters):
        body = f"<h1>{title}</h1>" + "".join(f"<p>{p}</p>" for p in ps[:12]) + "<table>" + "".join(f"<tr><td>{a}</td><td>{b}</td></tr>" for a, b in rows) + '</table><p><img src="../Images/harbour.jpg" alt=""/></p>' + "".join(f"<p>{p}</p>" for p in ps[12:])
        z.writestr(f"OEBPS/Text/c{i}.xhtml", f'<?xml version="1.0" encoding="utf-8"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>{title}</title></head><body>{body}</body></html>')
        items.append(f'<item id="c{i}" href="Text/c{i}.xhtml" media-type="application/xhtml+xml"/>')
        refs.append(f'<itemref idref="c{i}"/>')
    z.writestr("OEBPS/Images/harbour.jpg", picture)
    z.writestr("OEBPS/toc.ncx", '<?xml version="1.0"?><ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1"><head/><docTitle><text>Bench</text></docTitle><navMap><navPoint id="n"><navLabel><text>1</text></navLabel><content src="Text/c0.xhtml"/></navPoint></navMap></ncx>')
    z.writestr("OEBPS/content.opf", '<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="id"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:identifier id="id">bench-300</dc:identifier><dc:title>Bench</dc:title><dc:language>en</dc:language></metadata><manifest>' + "".join(items) + '<item id="pic" href="Images/harbour.jpg" media-type="image/jpeg"/><item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/></manifest><spine toc="ncx">' + "".join(refs) + "</spine></package>")

# FB2
import base64
sections = "".join(f"<section><title><p>{t}</p></title>" + "".join(f"<p>{p}</p>" for p in ps[:12]) + "<table>" + "".join(f"<tr><td>{a}</td><td>{b}</td></tr>" for a, b in rows) + '</table><image l:href="#harbour.jpg"/>' + "".join(f"<p>{p}</p>" for p in ps[12:]) + "</section>" for t, ps, rows in chapters)
write("book.fb2", '<?xml version="1.0" encoding="UTF-8"?><FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0" xmlns:l="http://www.w3.org/1999/xlink"><description><title-info><book-title>Bench</book-title><lang>en</lang></title-info></description><body>' + sections + '</body><binary id="harbour.jpg" content-type="image/jpeg">' + base64.b64encode(picture).decode() + "</binary></FictionBook>")

# DOCX and ODT: pandoc writes them from the HTML as a word processor would (styles, numbering,
# settings), so that calibre reads them too.
import subprocess
for fmt in ("docx", "odt"):
    subprocess.run(["pandoc", "--resource-path", out, "-o", os.path.join(out, "book." + fmt), os.path.join(out, "book.html")], check=True)

# CBZ: 300 pages
with zipfile.ZipFile(os.path.join(out, "book.cbz"), "w", zipfile.ZIP_STORED) as z:
    for i in range(1, 301):
        z.writestr(f"page{i}.jpg", picture)
