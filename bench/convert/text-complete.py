#!/usr/bin/env python3
"""Usage: text-complete.py [--min N] [--keep DIR] BOOK.mobi [BOOK.mobi ...]
(--keep DIR keeps each PDF and calibre's text there, and reads calibre's text again on the next run.)

Whether the converter's PDF holds the whole text of a book, once and in order. The book's text as
calibre reads it (`ebook-convert BOOK.mobi BOOK.txt`, a reference only) is compared word by word
with the words of our PDF (`pdftotext -raw` of `build/tools/ebook-convert BOOK.mobi BOOK.pdf`),
both normalised (NFKC, case, hyphens, soft hyphens, zero-width characters, ligatures, list
numbers). Prints every run of at least N (default 6) book words missing from the PDF, with its
context and the page where it belongs, and every run of N or more words the PDF prints that the
book holds once but the PDF twice; then the off-page, blank-page and box checks of
../shared/repro/layout on the PDF, and one summary line per book:
  BOOK  words=...  missing_runs=... missing_words=...  dup_runs=... dup_words=...  seconds=...
Environment: CONVERTER (default build/tools/ebook-convert beside this script's repository),
CHECKS (default ../shared/repro/layout relative to the repository)."""
import os, re, subprocess, sys, tempfile, time, unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
CONVERTER = os.environ.get("CONVERTER", os.path.join(REPO, "build/tools/ebook-convert"))
CHECKS = os.environ.get("CHECKS", os.path.join(os.path.dirname(REPO), "shared/repro/layout"))

INVISIBLE = dict.fromkeys(map(ord, "\u00ad\u200b\u200c\u200d\u2060\ufeff\u200e\u200f\u202a\u202b\u202c\u202d\u202e"), None)
# Ideographs and kana are words of one character: lines break between any two of them. So are
# the letters of Hebrew, Arabic and the scripts written with it: pdftotext -raw writes each
# glyph of right-to-left text as a word of its own (in reading order).
CJK = re.compile("([\u2e80-\u2fdf\u3040-\u30ff\u3100-\u312f\u31a0-\u31ff\u3400-\u4dbf\u4e00-\u9fff"
                 "\uf900-\ufaff\uac00-\ud7af\U00020000-\U0003ffff"
                 "\u0590-\u05ff\u0600-\u06ff\u0750-\u077f\u08a0-\u08ff])")
WORD = re.compile(r"[^\W_]+")


def words(text):
    """Normalised words of text: NFKC (ligatures, full-width forms), case folded, invisible marks dropped,
    hyphens and all other punctuation taken as word separators, CJK and right-to-left letters one word each."""
    text = unicodedata.normalize("NFKC", text).translate(INVISIBLE).casefold()
    return WORD.findall(CJK.sub(r" \1 ", text))


def drop_list_numbers(page_text):
    """The numbers and letters MuPDF draws before ordered list items ("1.", "iv.", "b.") at a line start;
    calibre's text leaves them out."""
    return re.sub(r"(?m)^\s*(?:\d{1,4}|[ivxlcdm]{1,6}|[a-z])\.\s", " ", page_text, flags=re.I)


def reference_words(book, tmp, keep):
    """calibre's text of the book; with a keep folder, kept there and read again on the next run (calibre
    takes minutes on a large book)."""
    txt = os.path.join(keep or tmp, os.path.splitext(os.path.basename(book))[0] + ".calibre.txt")
    if not (keep and os.path.exists(txt)):
        subprocess.run(["ebook-convert", book, txt, "--txt-output-encoding=utf-8"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(txt, encoding="utf-8", errors="replace") as f:
        return words(drop_list_numbers(f.read()))


def our_words(book, pdf):
    """Words of our PDF and, for each, its page number (1-based)."""
    t0 = time.time()
    r = subprocess.run([CONVERTER, book, pdf], stderr=subprocess.PIPE, text=True)
    secs = time.time() - t0
    for line in r.stderr.splitlines():
        print("  converter: " + line)
    if r.returncode != 0:
        raise RuntimeError(f"converter exit {r.returncode}")
    text = subprocess.run(["pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"], capture_output=True,
                          text=True, errors="replace").stdout
    ws, pages = [], []
    for n, page in enumerate(text.split("\f"), 1):
        w = words(drop_list_numbers(page))
        ws += w
        pages += [n] * len(w)
    return ws, pages, secs


def hunks(a, b, tmp):
    """Differences between word lists a and b as (a1, a2, b1, b2) half-open ranges, by GNU diff (Myers),
    which stays fast on books of 100,000 words."""
    fa, fb = os.path.join(tmp, "a"), os.path.join(tmp, "b")
    for path, ws in ((fa, a), (fb, b)):
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(ws) + "\n")
    out = subprocess.run(["diff", "-d", fa, fb], capture_output=True, text=True).stdout
    res = []
    for line in out.splitlines():
        m = re.match(r"^(\d+)(?:,(\d+))?([acd])(\d+)(?:,(\d+))?$", line)
        if not m:
            continue
        l1, l2, op, r1, r2 = m.groups()
        l1, r1 = int(l1), int(r1)
        l2 = int(l2) if l2 else l1
        r2 = int(r2) if r2 else r1
        if op == "a":    # after a's line l1, b's r1..r2 are added
            res.append((l1, l1, r1 - 1, r2))
        elif op == "d":  # a's l1..l2 are deleted, after b's line r1
            res.append((l1 - 1, l2, r1, r1))
        else:
            res.append((l1 - 1, l2, r1 - 1, r2))
    return res


def check_book(book, min_run, keep):
    name = os.path.basename(book)
    with tempfile.TemporaryDirectory() as tmp:
        pdf = os.path.join(keep or tmp, os.path.splitext(name)[0] + ".pdf")
        ref = reference_words(book, tmp, keep)
        ours, pages, secs = our_words(book, pdf)
        missing_runs = missing_words = dup_runs = dup_words = 0
        ref_joined = " " + " ".join(ref) + " "
        for a1, a2, b1, b2 in hunks(ref, ours, tmp):
            lost, extra = ref[a1:a2], ours[b1:b2]
            if "".join(lost) == "".join(extra):
                continue  # a word broken across lines, or two words run together
            page = pages[min(b1, len(pages) - 1)] if pages else 0
            if len(lost) >= min_run and "".join(lost) not in "".join(extra):
                missing_runs += 1
                missing_words += len(lost)
                before = " ".join(ref[max(0, a1 - 6):a1])
                print(f"  MISSING {len(lost)} words on page {page}: ...{before} [[{' '.join(lost[:40])}"
                      f"{' ...' if len(lost) > 40 else ''}]]")
            if len(extra) >= min_run:
                run = " " + " ".join(extra) + " "
                if run in ref_joined:  # printed twice, or moved here (then it is also MISSING where it belongs)
                    dup_runs += 1
                    dup_words += len(extra)
                    print(f"  DUPLICATED {len(extra)} words on page {page}: [[{' '.join(extra[:40])}]]")
                elif run not in ref_joined and len(extra) >= 3 * min_run:
                    print(f"  EXTRA {len(extra)} words on page {page} (not in calibre's text): "
                          f"[[{' '.join(extra[:25])} ...]]")
        for check in (["python3", os.path.join(CHECKS, "offpage.py"), pdf],
                      ["python3", os.path.join(CHECKS, "blank.py"), pdf]):
            print("  " + subprocess.run(check, capture_output=True, text=True).stdout.strip())
        tofu = subprocess.run(["bash", os.path.join(CHECKS, "tofu.sh"), pdf], capture_output=True,
                              text=True).stdout.splitlines()
        print(f"  boxes={len(tofu)}" + (f"\t{' '.join(sorted(set(t.split(chr(9))[-1] for t in tofu))[:20])}"
                                         if tofu else ""))
        print(f"{name}\twords={len(ref)}/{len(ours)}\tmissing_runs={missing_runs}\tmissing_words={missing_words}"
              f"\tdup_runs={dup_runs}\tdup_words={dup_words}\tboxes={len(tofu)}\tseconds={secs:.1f}", flush=True)


def main(argv):
    min_run, keep, books = 6, None, []
    it = iter(argv)
    for a in it:
        if a == "--min":
            min_run = int(next(it))
        elif a == "--keep":
            keep = next(it)
        else:
            books.append(a)
    if not books:
        sys.exit(__doc__)
    for b in books:
        print(f"== {b}", flush=True)
        try:
            check_book(b, min_run, keep)
        except Exception as e:  # one book's failure is reported and the others still run
            print(f"{os.path.basename(b)}\tFAILED: {e}", flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])
