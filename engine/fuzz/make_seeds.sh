#!/bin/sh
# Writes a small seed corpus for the fuzz target into the folder $1: archives with folders,
# stored, deflated, encrypted, link and executable members, made with Info-ZIP zip.
set -eu
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p tree/docs/a
printf 'hello\r\nworld\n' > tree/docs/a/b.txt
printf 'top\n' > tree/top.txt
printf '#!/bin/sh\n' > tree/tool && chmod 755 tree/tool
ln -s docs/a/b.txt tree/link
(cd tree && zip -qry "$work/plain.zip" .)
(cd tree && zip -q0ry "$work/stored.zip" .)
(cd tree && zip -qry -P pw "$work/crypt.zip" top.txt docs)
(cd tree && zip -q "$work/one.zip" top.txt)
cp plain.zip stored.zip crypt.zip one.zip "$out/"
