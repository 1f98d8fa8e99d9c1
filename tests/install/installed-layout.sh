#!/usr/bin/env bash
# An installation (cmake --install) keeps the program folder's relative names: the program and
# its helpers in PREFIX/libexec/brindlework, its data in PREFIX/share/brindlework reached through
# links of the same names, and the command PREFIX/bin/brindlework, which converts a sample book
# with the installed helpers.
#   installed-layout.sh BUILD
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*" >&2; exit 1; }

usr=$scratch/usr
cmake --install "$build" --prefix "$usr" >/dev/null
program_folder=$usr/libexec/brindlework
data=$usr/share/brindlework

# Every relative name the program reads resolves from its folder.
for name in brindlework libvbuzip10.so ps/pdf2tiff.sh ps/pdf2jpg HAND-M.CUR drag.ico x/o.cjs \
            "Samples/Gull Point Light.mobi" "Samples/Die Uhrmacherin.mobi" "Samples/Le jardin en hiver.mobi"; do
  [ -f "$program_folder/$name" ] || fail "$program_folder/$name: not found"
done
# The data is kept under share, and nothing is executable outside the program folder but the command.
for name in HAND-M.CUR drag.ico x Samples; do
  [ "$(realpath "$program_folder/$name")" = "$data/$name" ] || fail "$program_folder/$name does not lead to $data/$name"
done
[ "$(realpath "$usr/bin/brindlework")" = "$program_folder/brindlework" ] || fail "$usr/bin/brindlework does not lead to the program"
stray=$(find "$usr" -type f -perm /111 ! -path "$program_folder/*")
[ -z "$stray" ] || fail "executable outside the program folder: $stray"

# The command on the PATH finds its folder: the converter, the unzip engine and the page script
# of the installation make the pages of a sample book.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/config XDG_CACHE_HOME=$scratch/home/cache
unset TEMP TMPDIR
mkdir -p "$HOME"
"$usr/bin/brindlework" --convert --to "$scratch/pages" "$data/Samples/Gull Point Light.mobi" >"$scratch/log" ||
  fail "the installed command failed: $(cat "$scratch/log")"
grep -q '^OK ' "$scratch/log" || fail "no book converted: $(cat "$scratch/log")"
[ -f "$scratch/pages/Gull Point Light-001.jpg" ] || fail "no first page: $(ls "$scratch/pages")"
echo "installed under $usr: every name resolves; $(cat "$scratch/log")"
