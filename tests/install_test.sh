#!/usr/bin/env bash
# Installs into a scratch prefix and checks the layout, that the installed program runs, and
# that the manual page renders without a warning.
# A cross build's programs are run through the command in TARVIK_EMULATOR.
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"
build_dir=$1
prefix=$work
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for f in bin/tarvik share/man/man1/tarvik.1.gz share/doc/tarvik/copyright share/doc/tarvik/changelog.gz; do
  [[ -f "$prefix/$f" ]] || { echo "missing after install: $f"; exit 1; }
done
# Whatever list the build embeds, the installed program answers as the one in the build folder.
set +e
installed=$(${TARVIK_EMULATOR:-} "$prefix/bin/tarvik" 2>&1; echo "status=$?")
built=$(${TARVIK_EMULATOR:-} "$build_dir/tarvik" 2>&1; echo "status=$?")
set -e
[[ "$installed" == "$built" && $(wc -l <<<"$built") -ge 3 ]] ||
  { echo "the installed tarvik answered '$installed', the built one '$built'"; exit 1; }
command -v groff >/dev/null || skip "groff is not installed, the manual page was not rendered"
page="$prefix/share/man/man1/tarvik.1.gz"
warnings=$(zcat "$page" | groff -ww -z -man 2>&1)
[[ -z "$warnings" ]] || { echo "groff warnings:"; echo "$warnings"; exit 1; }
for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT NOTES EXAMPLES; do
  zcat "$page" | grep -q "^\.SH $section\$" || { echo "manual page lacks $section"; exit 1; }
done
echo "install: bin/tarvik, share/man/man1/tarvik.1.gz and share/doc/tarvik in place; the manual page renders cleanly"
