#!/bin/sh
# The page-image script of the ps folder. Started with no arguments in the work copy of the ps
# folder: renders every page of current.pdf to current-NNNN.jpg (all numbers of one width, so
# that name order is page order), then deletes current.pdf. current.pdf is deleted last and only
# when every page was rendered: on failure the script exits non-zero and leaves current.pdf in
# place, so a half-rendered book is never taken for a whole one.
#
# Settings: PDF2JPG_DPI (150) and PDF2JPG_QUALITY (85). The program sets both in this script's own
# environment from the run's choices (--dpi/--quality, PageDpi/JpegQuality), so the values of the
# user's environment never reach a run's renderer; they apply when the script is run by hand.

# The folder of this script, found without starting another program.
case $0 in
*/*) here=${0%/*} ;;
*) here=. ;;
esac
renderer="$here/pdf2jpg"

if [ ! -f current.pdf ]; then
    echo "pdf2tiff.sh: no current.pdf in $(pwd)" >&2
    exit 1
fi
# A copy of the folder may have lost the renderer's executable bit.
if [ ! -x "$renderer" ]; then
    chmod u+x "$renderer" 2>/dev/null
fi

"$renderer" -r "${PDF2JPG_DPI:-150}" -q "${PDF2JPG_QUALITY:-85}" current.pdf current || exit 1
# The script's status is rm's: current.pdf deleted, or not and the script failed.
exec rm -f current.pdf
