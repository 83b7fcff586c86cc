#!/usr/bin/env bash
# Builds tarvik with other list files through TARVIK_LIST and checks, in one reused build folder
# that builds only the program (and one more each for Make and for a cross build):
# - each list is embedded byte for byte: a missing last line feed, carriage returns, bytes above
#   0x7F, an empty file, edits, a file replaced by an older one (cp -p, mv, a re-pointed link),
#   and a path made of the characters that quoting gets wrong;
# - configuring names the list and its line count, and the build names it again when it picks up
#   changed contents; an empty value, or none, selects the built-in list again; a relative path
#   is resolved once, where configuring started, whole (a folder ending in a blank), and a path
#   is normalised on its text, never through its links; a file name's control bytes are escaped
#   in the status line and the diagnostics;
# - the build's check of the list: for each kind of stop, the warning's line and column, that
#   the build still succeeds, and that the program stops as the warning says, which each later
#   build repeats in one line; the error option fails the build, whatever TARVIK_WERROR says; a cross build runs the checker through its
#   emulator, or says it did not; the checker's peak memory stays in its bound, and under a limit
#   on the address space the verdict alone fails the error option, while a list too large for
#   even the verdict, or to be mapped, is reported as not checked;
# - anything but a regular file is refused, when configuring and when building, with a message
#   naming TARVIK_LIST, and never hangs; so are an unreadable file, a `~` no shell expanded, a
#   list too large to embed, and a TARVIK_LIST_CHECK that is not exactly warn, error or off;
# - the package step names the list, refuses one whose run stops unless
#   TARVIK_PACKAGE_STOPPING_LIST is on, whatever TARVIK_LIST_CHECK says once the build found the
#   stop, says when the list was not checked, and leaves no earlier package behind a refusal.
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"
source_dir=$1
# A case that this machine cannot arrange is left out and named; the test then skips, never passes.
left_out=()
leave_out() { echo "left out: $*"; left_out+=("$*"); }
flat() { tr -s ' \n' ' ' <"$1"; }  # CMake wraps long messages.
built_in_out=$'Counts : (65, 25), solution 1625\nNumber of paths possible : 13376637001728\n'
good_out=$'Counts : (3, 2), solution 6\nNumber of paths possible : 4\n'
parse="called \`Result::unwrap()\` on an \`Err\` value: ParseIntError { kind: "
unreachable="internal error: entered unreachable code"
none_found="called \`Option::unwrap()\` on a \`None\` value"

configure() {  # cmake arguments...
  cmake -S "$source_dir" -B "$work/build" -G Ninja -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF "$@" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
}

build() { cmake --build "$work/build" --target tarvik >"$work/build.log" 2>&1; }

# Builds, runs the program and compares its standard output and status, and the start of its
# standard error.
build_and_run() {  # what, expected stdout, expected start of stderr, expected status
  local what=$1 want_out=$2 want_err=$3 want_status=$4 out err
  build || { cat "$work/build.log"; exit 1; }
  set +e
  out=$("$work/build/tarvik" 2>"$work/err"; echo "status=$?")
  set -e
  err=$(head -c "${#want_err}" "$work/err")
  if [[ "$out" != "${want_out}status=$want_status" || "$err" != "$want_err" ]]; then
    fail "$what: got stdout+status: $out"$'\n'"  got stderr: $(cat "$work/err")"
  fi
}

said() {  # log, text: the log holds the text, as one line or wrapped
  flat "$1" | grep -qF -- "$2"
}

list="$work/list.txt"
printf '6\r\n3\n1\r\n2' >"$list"
configure -DTARVIK_LIST="$list"
said "$work/configure.log" "tarvik embeds the list that TARVIK_LIST names, '$list': 4 lines" ||
  fail "configuring did not name the list and its 4 lines: $(cat "$work/configure.log")"
build_and_run "a last line without its line feed" "$good_out" '' 0
# The tests of the built-in list's answer skip by this, naming the list.
grep -qxF "#define TARVIK_LIST_BUILT_IN 0" "$work/build/generated/list_file.h" ||
  fail "the tests are not told that another list is embedded"

# Editing the list is enough for the next build to embed the new text, and to say so.
printf '1\n\xc3\xa9\n' >"$list"
build_and_run "an edited list" '' "thread 'main' panicked at '${parse}InvalidDigit }'" 101
said "$work/build.log" "tarvik embeds the list that TARVIK_LIST names, '$list': 2 lines" ||
  fail "the build did not name the changed list: $(cat "$work/build.log")"
: >"$list"
build_and_run "an empty list" '' "thread 'main' panicked at '$none_found'" 101
said "$work/build.log" "$list: warning: the list is empty" || fail "no warning for the empty list: $(cat "$work/build.log")"
# An unchanged list is not named again.
printf '1\n2\n3\n6\n' >"$list"
build_and_run "a list" "$good_out" '' 0
build_and_run "the same list again" "$good_out" '' 0
! said "$work/build.log" "tarvik embeds" || fail "the build named a list that had not changed: $(cat "$work/build.log")"

# A file replaced by an older one still counts: the build compares contents, not times.
printf '1\n4\n' >"$work/older"
touch -d '2001-01-01' "$work/older"
cp -p "$work/older" "$list"
build_and_run "a list replaced with cp -p" $'Counts : (1, 2), solution 2\nNumber of paths possible : 1\n' '' 0
printf '1\n2\n3\n6\n' >"$work/older"
touch -d '2001-01-01' "$work/older"
mv "$work/older" "$list"
build_and_run "a list replaced with mv" "$good_out" '' 0
printf '1\n4\n' >"$work/target-a"
printf '1\n3\n4\n7\n' >"$work/target-b"
touch -d '2001-01-01' "$work/target-b"
ln -sf "$work/target-a" "$list"
build_and_run "a link to a list" $'Counts : (1, 2), solution 2\nNumber of paths possible : 1\n' '' 0
ln -sf "$work/target-b" "$list"
build_and_run "a re-pointed link to an older list" $'Counts : (2, 2), solution 4\nNumber of paths possible : 3\n' '' 0
rm "$list"

# Each way the run can stop: the warning names the line and column, the build succeeds, and the
# program stops with the message and at the place that the warning's note names.
one_to_20=$(seq 1 20)$'\n'
one_to_74=$(seq 1 74)$'\n'77$'\n'
rows=(
  "bad digit|1\n2\n3\n6x\n|4:2|${parse}InvalidDigit }"
  "empty last line|1\n2\n3\n6\n\n|5:1|${parse}Empty }"
  "too large|1\n18446744073709551616\n|2:20|${parse}Overflow }"
  "gap|1\n2\n3\n6\n10\n|5:1|$unreachable"
  "repeat|1\n2\n3\n2\n6\n|4:1|$unreachable"
  "zero|1\n0\n2\n3\n6\n|2:1|$unreachable"
  "no step of 3|${one_to_20//$'\n'/\\n}|20:1|$none_found"
  "path-count overflow|${one_to_74//$'\n'/\\n}|1:1|attempt to add with overflow"
)
for row in "${rows[@]}"; do
  IFS='|' read -r what text at message <<<"$row"
  # shellcheck disable=SC2059 # the rows write their texts as printf formats, escapes and all
  printf "$text" >"$list"
  if ! build; then
    fail "$what: the build failed: $(cat "$work/build.log")"
    continue
  fi
  said "$work/build.log" "$list:$at: warning: " || fail "$what: no warning at $at: $(cat "$work/build.log")"
  ! grep -q "^thread '" "$work/build.log" || fail "$what: the program's own diagnostic reached the build log"
  named=$(flat "$work/build.log" | grep -oE "$list:$at: note: running tarvik stops here: panicked at '[^']*', [^ ]+:[0-9]+:[0-9]+, exit status 101" |
    sed -e "s|.*running tarvik stops here: panicked at '||" -e 's|, exit status 101$||' || true)
  set +e
  out=$("$work/build/tarvik" 2>"$work/err")
  status=$?
  set -e
  first=$(head -n 1 "$work/err")
  [[ "$first" == "thread 'main' panicked at '$message', "* ]] || fail "$what: the program stopped with: $first"
  [[ "$first" == "thread 'main' panicked at '$named" ]] ||
    fail "$what: the warning's note named '$named', the program stopped with: $first"
  [[ $status -eq 101 && -z "$out" && $(wc -l <"$work/err") -eq 2 ]] ||
    fail "$what: status $status, stdout '$out', stderr: $(cat "$work/err")"
done

# The error option fails the build, even for a list already checked with warnings, again at the
# next build, and the list builds once it is off.
printf '1\n5\n' >"$list"
build || fail "a list whose run stops was not built: $(cat "$work/build.log")"
# With warnings, each later build says in one line that the run stops, and nothing once it completes;
# the build that checks the list says where and why, and that alone.
reminder="$list: warning: running tarvik stops: panicked at '$unreachable'"
! grep -qF "$reminder" "$work/build.log" || fail "the build that checked the list said it twice: $(cat "$work/build.log")"
build && [[ $(grep -cF "$reminder" "$work/build.log") == 1 && $(grep -c warning "$work/build.log") == 1 ]] ||
  fail "a later build did not say once that the run stops: $(cat "$work/build.log")"
printf '1\n4\n' >"$list"
build && build && ! grep -q warning "$work/build.log" || fail "a build still warned of a list whose run completes: $(cat "$work/build.log")"
printf '1\n5\n' >"$list"
configure -DTARVIK_LIST_CHECK=error
build && fail "TARVIK_LIST_CHECK=error built a list whose run stops"
said "$work/build.log" "$list:2:1: error: a gap" || fail "no error for the gap: $(cat "$work/build.log")"
build && fail "TARVIK_LIST_CHECK=error built the list the second time"
printf '1\n2\n3\n6\n' >"$list"
build || fail "TARVIK_LIST_CHECK=error refused a list whose run completes: $(cat "$work/build.log")"
printf '1\n5\n' >"$list"
configure -DTARVIK_LIST_CHECK=off
said "$work/configure.log" "The list is not checked: TARVIK_LIST_CHECK is off" || fail "configuring did not say the check is off"
build_and_run "an unchecked list" '' "thread 'main' panicked at '$unreachable'" 101
! said "$work/build.log" "warning" || fail "TARVIK_LIST_CHECK=off still checked: $(cat "$work/build.log")"
configure -DTARVIK_LIST_CHECK=warn

# Make, CMake's default generator, does not run a command again when only its arguments change,
# as Ninja does: turning warnings into errors must still check the list again. Each edit of the
# list is picked up there too. Warnings of the compiler made errors leave the list's alone. Its jobs,
# like every build's, follow CMAKE_BUILD_PARALLEL_LEVEL.
make_build=(cmake --build "$work/make" --target tarvik)
cmake -S "$source_dir" -B "$work/make" -G "Unix Makefiles" -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF \
  -DTARVIK_WERROR=ON -DTARVIK_LIST="$list" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
"${make_build[@]}" >"$work/build.log" 2>&1 ||
  fail "Make with TARVIK_WERROR did not build a list whose run stops: $(cat "$work/build.log")"
said "$work/build.log" "$list:2:1: warning: a gap" || fail "Make's build gave no warning: $(cat "$work/build.log")"
cmake "$work/make" -DTARVIK_LIST_CHECK=error >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
"${make_build[@]}" >"$work/build.log" 2>&1 && fail "Make with TARVIK_LIST_CHECK=error built a list whose run stops"
printf '1\n2\n3\n6\n' >"$list"
"${make_build[@]}" >"$work/build.log" 2>&1 || fail "Make did not build the fixed list: $(cat "$work/build.log")"
[[ $("$work/make/tarvik") == "${good_out%$'\n'}" ]] || fail "Make's build did not embed the fixed list"
rm -rf "$work/make"
printf '1\n5\n' >"$list"

# A relative path is resolved once, where configuring started; a file of that name in the build
# folder, where CMake runs again later, is never taken for it.
mkdir "$work/here"
printf '1\n2\n3\n6\n' >"$work/here/mine.txt"
printf '1\n4\n' >"$work/build/mine.txt"
(cd "$work/here" && configure -DTARVIK_LIST=mine.txt)
grep -qxF "TARVIK_LIST:STRING=$work/here/mine.txt" "$work/build/CMakeCache.txt" ||
  fail "the cache does not keep the absolute path: $(grep TARVIK_LIST: "$work/build/CMakeCache.txt")"
(cd "$work/build" && cmake . >"$work/configure.log" 2>&1) || { cat "$work/configure.log"; exit 1; }
build_and_run "a relative path, after CMake ran again in the build folder" "$good_out" '' 0

# Trailing blanks and quotes that the command line takes off are seen to be gone.
configure "-DTARVIK_LIST=$list "
said "$work/configure.log" "'$list': " || fail "the status line does not show the path that is used: $(cat "$work/configure.log")"

# A relative path is resolved against the folder where configuring started, whole: a folder
# whose name ends in a blank is not taken for the one without it. The path is shown and used
# without `..`, worked out on its text, and through a symbolic link as given, never resolved.
mkdir "$work/dir " "$work/dir"
printf '1\n2\n3\n6\n' >"$work/dir /l.txt"
printf '1\n4\n' >"$work/dir/l.txt"
(cd "$work/dir " && configure -DTARVIK_LIST=l.txt)
said "$work/configure.log" "'$work/dir /l.txt': 4 lines" || fail "a folder ending in a blank: $(cat "$work/configure.log")"
build_and_run "a relative path from a folder whose name ends in a blank" "$good_out" '' 0
ln -s "$work/dir " "$work/link"
(cd "$work/link" && configure -DTARVIK_LIST=../link/./l.txt)
said "$work/configure.log" "'$work/link/l.txt': 4 lines" ||
  fail "a path through a link, with .. and .: $(cat "$work/configure.log")"
grep -qxF "TARVIK_LIST:STRING=$work/link/l.txt" "$work/build/CMakeCache.txt" ||
  fail "the cache does not keep the normalised path: $(grep TARVIK_LIST: "$work/build/CMakeCache.txt")"
(cd "$work/link" && configure -DTARVIK_LIST=l.txt)
said "$work/configure.log" "'$work/link/l.txt': 4 lines" ||
  fail "a relative path from inside a link to a folder: $(cat "$work/configure.log")"
# A leading `~` is a folder's name like any other here: `~/x.txt` is relative.
mkdir -p "$work/home/~"
printf '1\n2\n3\n6\n' >"$work/home/~/x.txt"
(cd "$work/home" && configure "-DTARVIK_LIST=~/x.txt")
grep -qxF "TARVIK_LIST:STRING=$work/home/~/x.txt" "$work/build/CMakeCache.txt" ||
  fail "the cache does not keep './~/x.txt' resolved: $(grep TARVIK_LIST: "$work/build/CMakeCache.txt")"
build_and_run "a relative path that starts with ~" "$good_out" '' 0

# The one rule for a shown name, in script mode over a table: the C0 controls, DEL, the C1
# controls and each byte outside valid UTF-8 (a stray continuation, a cut, overlong or surrogate
# sequence, one continued by a lead byte, a code point above U+10FFFF) as \xNN; all other UTF-8,
# U+00A0 and four bytes included, as it is. Rows: the name as printf writes it | as it is shown.
printf 'include("%s/cmake/embed_list.cmake")\ntarvik_shown_path("${NAME}" shown)\nmessage("${shown}")\n' \
  "$source_dir" >"$work/shown.cmake"
shown_rows=(
  'a\x01b\x1fc\x7fd|a\x01b\x1fc\x7fd'
  'c1\xc2\x80\xc2\x9b\xc2\x9f|c1\xc2\x80\xc2\x9b\xc2\x9f'
  'nbsp\xc2\xa0 \xc3\xa9|nbsp'$'\xc2\xa0'' '$'\xc3\xa9'
  'four\xf0\x9f\x98\x80|four'$'\xf0\x9f\x98\x80'
  'stray\x80x\xbf|stray\x80x\xbf'
  'cut\xc3|cut\xc3'
  'cut3\xe2\x82|cut3\xe2\x82'
  'lead\xe2\x82\xe2x|lead\xe2\x82\xe2x'
  'relead\xe2\x82\xe2\x82\xac|relead\xe2\x82'$'\xe2\x82\xac'
  'fourlead\xf0\x9f\xf0\x9f\x98\x80|fourlead\xf0\x9f'$'\xf0\x9f\x98\x80'
  'overlong\xc0\xaf\xe0\x80\xaf|overlong\xc0\xaf\xe0\x80\xaf'
  'surrogate\xed\xa0\x80|surrogate\xed\xa0\x80'
  'above\xf4\x90\x80\x80|above\xf4\x90\x80\x80'
  'ff\xff\xfe|ff\xff\xfe'
  'q"u;o\\t${H} e|q"u;o\t${H} e'
)
for row in "${shown_rows[@]}"; do
  name=$(printf '%b' "${row%%|*}")
  got=$(cmake -DNAME="$name" -P "$work/shown.cmake" 2>&1)
  [[ "$got" == "${row#*|}" ]] || fail "the name '${row%%|*}' is shown as '$got', not '${row#*|}'"
done

# In the status line and in every diagnostic, a file's name is shown by that rule: an escape, DEL,
# a C1 control, a byte outside UTF-8 and a tab escaped, UTF-8 as it is. Rows as above.
name_rows=('e\x1b[2Jx|e\x1b[2Jx' 'd\x7fl|d\x7fl' 'c\xc2\x9bx|c\xc2\x9bx' 'b\xffx|b\xffx' 't\tx|t\x09x'
  '\xc3\xa9t\xc3\xa9|'$'\xc3\xa9t\xc3\xa9')
for row in "${name_rows[@]}"; do
  named="$work/$(printf '%b' "${row%%|*}").txt"
  shown=${row#*|}
  printf '1\n5\n' >"$named"
  configure -DTARVIK_LIST="$named"
  said "$work/configure.log" "'$work/$shown.txt': 2 lines" || fail "the status line for '$shown': $(cat -v "$work/configure.log")"
  build || fail "a list named '$shown' was not built: $(cat -v "$work/build.log")"
  said "$work/build.log" "$work/$shown.txt:2:1: warning: a gap" || fail "the warning for '$shown': $(cat -v "$work/build.log")"
  ! LC_ALL=C grep -qP '\x1b|\x7f|\xc2\x9b|\xff' "$work/build.log" "$work/configure.log" || fail "a raw byte reached the log for '$shown'"
  rm "$named"
done

# Values that configuring refuses, each with one message that names TARVIK_LIST (or
# TARVIK_LIST_CHECK) and why: a check mode that is not exactly one of the three; a file that
# cannot be read (tried as a user without the right, since the tests may run as root); a path
# whose `~` no shell expanded; a list too large to embed, before anything is copied.
for mode in Warn errors "warn;error" $'warn\nx' ""; do
  rm -rf "$work/refused"
  if cmake -S "$source_dir" -B "$work/refused" -G Ninja -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF \
    "-DTARVIK_LIST_CHECK=$mode" >"$work/configure.log" 2>&1; then
    fail "TARVIK_LIST_CHECK='$mode' was accepted"
  elif ! said "$work/configure.log" "TARVIK_LIST_CHECK must be warn, error or off"; then
    fail "TARVIK_LIST_CHECK='$mode' was refused without the message: $(cat "$work/configure.log")"
  fi
done
refused() {  # what, expected message part, cmake arguments...: configuring fails with one error saying it
  local what=$1 says=$2
  shift 2
  rm -rf "$work/refused"
  if "$@" >"$work/configure.log" 2>&1; then
    fail "$what was accepted"
  elif ! said "$work/configure.log" "$says" || [[ $(grep -c "CMake Error" "$work/configure.log") != 1 ]]; then
    fail "$what was refused without one error saying '$says': $(cat "$work/configure.log")"
  fi
}
plain=(-S "$source_dir" -B "$work/refused" -G Ninja -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF)
mkdir -m 777 "$work/open"
chmod 711 "$work"
printf '1\n2\n3\n6\n' >"$work/open/secret.txt"
chmod 000 "$work/open/secret.txt"
if ((EUID != 0)); then
  refused "an unreadable list" "TARVIK_LIST names a file that cannot be read, '$work/open/secret.txt': Permission denied" \
    cmake "${plain[@]}" -DTARVIK_LIST="$work/open/secret.txt"
elif ! setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
  leave_out "the unreadable list, since setpriv cannot change to an unprivileged user here"
elif ! setpriv --reuid=65534 --regid=65534 --clear-groups test -w "$work/open" -a -x "$work/open"; then
  leave_out "the unreadable list, since an unprivileged user cannot reach the scratch folder $work/open"
else
  # The unprivileged user configures a copy of the sources that configuring reads when the tree
  # itself lies out of its reach (a clone in a folder of mode 0700).
  unprivileged_source=$source_dir
  if ! setpriv --reuid=65534 --regid=65534 --clear-groups test -r "$source_dir/CMakeLists.txt"; then
    unprivileged_source="$work/open/source"
    mkdir "$unprivileged_source"
    cp -R "$source_dir/CMakeLists.txt" "$source_dir/cmake" "$source_dir/src" "$source_dir/doc" \
      "$source_dir/packaging" "$unprivileged_source/"
    chmod -R a+rX "$unprivileged_source"
  fi
  refused "an unreadable list" "TARVIK_LIST names a file that cannot be read, '$work/open/secret.txt': Permission denied" \
    setpriv --reuid=65534 --regid=65534 --clear-groups cmake -S "$unprivileged_source" -B "$work/open/build" -G Ninja \
    -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF -DTARVIK_LIST="$work/open/secret.txt"
fi
chmod 700 "$work"
refused "a path starting with ~" \
  "no shell expanded the '~' of '~/no-such-tarvik-list.txt', since CMake read it: write \$HOME (or the full path) instead" \
  cmake "${plain[@]}" "-DTARVIK_LIST=~/no-such-tarvik-list.txt"
# The hint names the value as given, not the path it resolves to.
mkdir "$work/tilde"
cd "$work/tilde"
refused "a path of ~/../l.txt" "no shell expanded the '~' of '~/../l.txt'" cmake "${plain[@]}" "-DTARVIK_LIST=~/../l.txt"
cd - >/dev/null
# A path that CMake's cache cannot keep whole, a line feed or a carriage return in it, is refused
# with nothing embedded, whether given so or resolved so from the folder where configuring
# started; the cache keeps no cut path, so a later run of CMake in the build folder refuses it
# again rather than embed the file that the cut path names, which exists here. Rows: the bad
# byte | where configuring starts, under $work | the value given.
printf '1\n4\n' >"$work/cut"
cut_rows=($'\n|.|cut\nx/l.txt' $'\r|.|cut\rx/l.txt' $'\n|cut\nx|l.txt' $'\r|cut\rx|l.txt')
for row in "${cut_rows[@]}"; do
  IFS='|' read -r -d '' bad from given <<<"$row" || true
  given=${given%$'\n'}
  what="$(printf '%q' "$given") from $(printf '%q' "$from")"
  mkdir -p "$work/cut${bad}x"
  printf '1\n2\n3\n6\n' >"$work/cut${bad}x/l.txt"
  cd "$work/$from"
  refused "$what" "TARVIK_LIST must not hold a line feed or a carriage return" cmake "${plain[@]}" "-DTARVIK_LIST=$given"
  cd - >/dev/null
  [[ -e "$work/refused/CMakeCache.txt" ]] || { fail "$what: no cache was written"; continue; }
  [[ ! -e "$work/refused/generated/list.txt" ]] || fail "$what was embedded"
  ! grep -qxF "TARVIK_LIST:STRING=$work/cut" "$work/refused/CMakeCache.txt" || fail "$what: the cache keeps the cut path"
  ! grep -q "contained a newline" "$work/configure.log" || fail "$what: CMake cut the path: $(cat "$work/configure.log")"
  if cmake "$work/refused" >"$work/configure.log" 2>&1; then
    fail "a run of CMake after the refused $what went on: $(cat "$work/configure.log")"
  fi
  [[ ! -e "$work/refused/generated/list.txt" ]] || fail "the run after the refused $what embedded a list"
  cmake "$work/refused" -DTARVIK_LIST="$work/cut" >"$work/configure.log" 2>&1 ||
    fail "another value after the refused $what was not taken: $(cat "$work/configure.log")"
  rm -rf "$work/refused" "$work/cut${bad}x"
done
truncate -s 3G "$work/huge.txt"
refused "a list of 3 GiB" "TARVIK_LIST names a list of 3221225472 bytes, '$work/huge.txt', too large to embed" \
  cmake "${plain[@]}" -DTARVIK_LIST="$work/huge.txt"
[[ ! -e "$work/refused/generated/list.txt" ]] || fail "the list too large to embed was copied"
rm "$work/huge.txt"
# The limit's boundary, at the build's copy step run as a script with a limit of 10 bytes: a list
# of exactly the limit is copied, one of a byte more refused and not copied.
copy_step() {  # list: runs the copy step on it; output in copy.log, status in $copied
  printf '%s' "$1" >"$work/path-file"
  rm -f "$work/limited-copy"
  set +e
  cmake -DSTEP=copy "-DPATH_FILE=$work/path-file" "-DCOPY=$work/limited-copy" -DBUILT_IN=0 -DLIMIT=10 \
    -P "$source_dir/cmake/embed_list.cmake" >"$work/copy.log" 2>&1
  copied=$?
  set -e
}
printf '1\n2\n3\n6\n10' >"$work/ten.txt"
copy_step "$work/ten.txt"
((copied == 0)) && cmp -s "$work/ten.txt" "$work/limited-copy" || fail "a list of exactly the limit was not copied: $(cat "$work/copy.log")"
printf '1\n2\n3\n6\n10\n' >"$work/eleven.txt"
copy_step "$work/eleven.txt"
((copied != 0)) && said "$work/copy.log" "TARVIK_LIST names a list of 11 bytes" && [[ ! -e "$work/limited-copy" ]] ||
  fail "a list of a byte more than the limit was not refused: $(cat "$work/copy.log")"

# The way back to the built-in list: an empty value, or none at all.
for back in -DTARVIK_LIST= -UTARVIK_LIST; do
  configure -DTARVIK_LIST="$list"
  configure "$back"
  said "$work/configure.log" "tarvik embeds the built-in list '$source_dir/src/folts.txt': 89 lines" ||
    fail "$back did not select the built-in list: $(cat "$work/configure.log")"
  build_and_run "the built-in list after $back" "$built_in_out" '' 0
  grep -qxF "#define TARVIK_LIST_BUILT_IN 1" "$work/build/generated/list_file.h" ||
    fail "after $back, the tests are not told that the built-in list is embedded"
done

# Quotes, backslashes, semicolons, a hash, a dollar sign and spaces reach the assembler, the
# build's copy and the checker exactly: neither another file nor injected text can result.
odd="$work/a\"b\\c;d#e\$f g"
mkdir -p "$odd"
list="$odd/l\"i\\s;t #\$.txt"
printf '1\n2\n3\n6\n' >"$list"
configure -DTARVIK_LIST="$list"
build_and_run "an odd path" "$good_out" '' 0
printf '1\n5\n' >"$list"
build_and_run "an edited list at an odd path" '' "thread 'main' panicked at '$unreachable'" 101
said "$work/build.log" "$list:2:1: warning: a gap" || fail "the warning does not name the odd path: $(cat "$work/build.log")"

# Memory. Without a limit, the checker's peak stays within the program's own bound (the text, 8 B a
# value and 3 MiB) and 8 B a line more, for a list whose run completes and one that stops at its
# last line.
source "$source_dir/bench/common.sh"  # make_list, memory_target_kib, peak_kib
make_list 1000000 "$work/million.txt"
cp "$work/million.txt" "$work/million-gap.txt"
echo 2000010 >>"$work/million-gap.txt"  # A gap of 10 above the largest, 2000000.
printf 'large' >"$work/large-name"
for list in million million-gap; do
  peak=$(peak_kib "$work/build/tarvik_list_check" warn "$work/$list.txt" "$work/large-name")
  bound=$(($(memory_target_kib "$work/$list.txt" 1000000) + 8 * 1000000 / 1024))
  ((peak <= bound)) || fail "the checker's peak for $list.txt, $peak KiB, passes $bound KiB"
done

# Under a limit on the address space. At the least limit (to a MiB) under which the checker gives
# a verdict on a list whose run stops, TARVIK_LIST_CHECK=error fails and names the run's stop,
# whether the explanation fitted or not; 2 MiB below, the list is reported as not checked, which
# is no failure. A list whose text alone passes the limit cannot even be mapped: not checked.
check() {  # limit in KiB, list; status in $checked
  set +e
  (ulimit -v "$1" && exec "$work/build/tarvik_list_check" error "$2" "$work/large-name") >"$work/check.log" 2>&1
  checked=$?
  set -e
}
least_limit() {  # list, test of the check's outcome: the least limit in KiB, to a MiB, that passes it
  local low=0 high=4194304 mid
  while ((high - low > 1024)); do
    mid=$(((low + high) / 2))
    check $mid "$1"
    if "$2"; then high=$mid; else low=$mid; fi
  done
  echo "$high"
}
gives_the_verdict() { ((checked == 1)) && said "$work/check.log" "running tarvik stops"; }
completes() { ((checked == 0)); }
high=$(least_limit "$work/million-gap.txt" gives_the_verdict)
check "$high" "$work/million-gap.txt"
((checked == 1)) && grep -qE '^large(:[0-9]+:[0-9]+)?: error: ' "$work/check.log" &&
  said "$work/check.log" "running tarvik stops" ||
  fail "at the least limit for a verdict, $high KiB, error mode did not fail naming the stop: $(head -c 400 "$work/check.log")"
echo "the checker's verdict on 10^6 values needs an address space of $high KiB"
check $((high - 2048)) "$work/million-gap.txt"
((checked == 0)) && said "$work/check.log" "large: note: the list was not checked: checking it takes more memory" ||
  fail "below the least limit for a verdict, the list was not reported unchecked: $(head -c 400 "$work/check.log")"
printf '1\n2\n3\n6\n' >"$work/good.txt"
tiny=$(least_limit "$work/good.txt" completes)
{ yes 1 || true; } | head -n 8000000 >"$work/large.txt"  # 16 MB.
check $((tiny + 8192)) "$work/large.txt"
((checked == 0)) && said "$work/check.log" "large: note: the list was not checked" ||
  fail "a list that cannot be mapped was not reported unchecked: $(head -c 300 "$work/check.log")"
rm "$work/large.txt" "$work/million.txt" "$work/million-gap.txt"

# Anything but a regular file stops the build with a message naming TARVIK_LIST; a FIFO is
# never opened, so nothing hangs.
list="$work/list.txt"
printf '1\n2\n3\n6\n' >"$list"
configure -DTARVIK_LIST="$list"
rm "$list"
mkfifo "$work/fifo"
for replaced in fifo directory missing; do
  rm -rf "$list"
  case $replaced in
    fifo) ln -s "$work/fifo" "$list" ;;
    directory) mkdir "$list" ;;
    missing) ;;
  esac
  if timeout 120 cmake --build "$work/build" --target tarvik >"$work/build.log" 2>&1; then
    fail "a $replaced in place of the list was built"
  elif ! said "$work/build.log" "TARVIK_LIST must name an existing regular file, the list text to embed; it is '$list'"; then
    fail "a $replaced in place of the list stopped the build without the message: $(cat "$work/build.log")"
  fi
done

# Refused when configuring, quickly: a FIFO must not be opened, or configuring would hang.
for refused in "$work" /dev/null "$work/fifo" "$work/missing.txt"; do
  rm -rf "$work/refused"
  if timeout 120 cmake -S "$source_dir" -B "$work/refused" -G Ninja -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF \
    -DTARVIK_LIST="$refused" >"$work/configure.log" 2>&1; then
    fail "TARVIK_LIST='$refused' was accepted"
  elif ! said "$work/configure.log" "TARVIK_LIST must name an existing regular file, the list text to embed; it is '$refused'"; then
    fail "TARVIK_LIST='$refused' was refused without the message: $(cat "$work/configure.log")"
  fi
done

# A cross build runs the checker through its emulator; with none, configuring says that the list
# is not checked. The host's own compiler stands for a cross compiler here.
rm -rf "$work/refused"
printf '1\n5\n' >"$list"
cross=(-S "$source_dir" -B "$work/cross" -G Ninja -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF
  -DCMAKE_SYSTEM_NAME=Linux -DTARVIK_LIST="$list")
cmake "${cross[@]}" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
said "$work/configure.log" "The list is not checked: the checker is built for another machine" ||
  fail "a cross build without an emulator did not say the list is not checked: $(cat "$work/configure.log")"
printf '#!/bin/sh\necho "emulated: $1" >>"%s/emulated"\nexec "$@"\n' "$work" >"$work/emulator"
chmod +x "$work/emulator"
rm -rf "$work/cross"
cmake "${cross[@]}" -DCMAKE_CROSSCOMPILING_EMULATOR="$work/emulator" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
if ! cmake --build "$work/cross" --target tarvik >"$work/build.log" 2>&1; then
  fail "the cross build failed: $(cat "$work/build.log")"
else
  said "$work/build.log" "$list:2:1: warning: a gap" || fail "the emulated checker gave no warning: $(cat "$work/build.log")"
  grep -q "emulated: .*tarvik_list_check" "$work/emulated" || fail "the checker did not run through the emulator"
fi

# The package step packages exactly the program that the build made from the list it names, with
# that list's verdict, and names it. Each sequence is a row of steps: `configure LIST CHECK
# STOPPING`, `build`, or `package OUTCOME`, OUTCOME being what cpack must do: `completes`,
# `unchecked` or `stops` (packaged, saying so), `refuses` (the list's run stops) or `first` (the
# build has not caught up: build first). A packaged program must answer as its list does, and
# may stop only with TARVIK_PACKAGE_STOPPING_LIST on. The lists lie in a folder whose name holds
# what CPack's configuration could misread: a quote, `${HOME}`, a semicolon, a backslash, a blank
# and a literal \n.
if command -v cpack >/dev/null && command -v dpkg-shlibdeps >/dev/null && command -v dpkg-deb >/dev/null; then
  lists="$work/p\"k\${HOME};b\\s d\\n"
  mkdir -p "$lists"
  printf '1\n2\n3\n6\n' >"$lists/good.txt"
  printf '1\n4\n' >"$lists/other.txt"
  printf '1\n5\n' >"$lists/stops.txt"
  sequences=(
    "configure good warn OFF; build; package completes; configure stops off OFF; build; package unchecked; configure stops warn OFF; package first; build; package refuses"
    "configure good warn OFF; build; package completes; configure other warn OFF; package first; build; package completes"
    "configure good warn OFF; build; edit good; package first; build; package completes"
    "configure stops warn ON; build; package stops; configure stops warn OFF; package refuses; configure good off OFF; package first; build; package unchecked"
    "configure stops warn OFF; build; configure stops off OFF; package refuses; build; package refuses; edit stops; build; package unchecked"
    "configure good error OFF; build; package completes; configure good off OFF; build; package completes"
  )
  for sequence in "${sequences[@]}"; do
    rm -rf "$work/package"
    IFS=';' read -ra steps <<<"$sequence"
    for step in "${steps[@]}"; do
      read -r action what check stopping <<<"$step"
      case $action in
        configure)
          named=$what configured_check=$check configured_stopping=$stopping
          cmake -S "$source_dir" -B "$work/package" -G Ninja -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF \
            "-DTARVIK_LIST=$lists/$what.txt" "-DTARVIK_LIST_CHECK=$check" "-DTARVIK_PACKAGE_STOPPING_LIST=$stopping" \
            >"$work/configure.log" 2>&1 || { fail "$sequence: $step: $(cat "$work/configure.log")"; break; }
          ;;
        edit) printf '1\n2\n3\n4\n7\n' >"$lists/$what.txt"; [[ $what != stops ]] || echo 12 >>"$lists/$what.txt" ;;
        build) cmake --build "$work/package" >"$work/build.log" 2>&1 || { fail "$sequence: $step: $(cat "$work/build.log")"; break; } ;;
        package)
          set +e
          (cd "$work/package" && cpack -G DEB) >"$work/package.log" 2>&1
          packaged=$?
          set -e
          case $what in
            completes) says="The package embeds the list '$lists/$named.txt', whose run prints its two lines" ;;
            unchecked) says="The package embeds the list '$lists/$named.txt', which was not checked" ;;
            stops) says="The package embeds the list '$lists/$named.txt', whose run stops" ;;
            refuses) says="The package would embed the list '$lists/$named.txt', whose run stops" ;;
            first) says="The package would embed the list '$lists/$named.txt', " ;;
          esac
          if [[ $what == refuses || $what == first ]]; then
            ((packaged != 0)) || fail "$sequence: $step: cpack packaged: $(cat "$work/package.log")"
            [[ $what == refuses ]] || said "$work/package.log" "build the program first" ||
              fail "$sequence: $step: the refusal does not say to build first: $(cat "$work/package.log")"
            ! compgen -G "$work/package/tarvik_*.deb" >/dev/null ||
              fail "$sequence: $step: the refusal left an earlier package where the install line takes it"
          elif ((packaged != 0)); then
            fail "$sequence: $step: cpack failed: $(cat "$work/package.log")"
          fi
          said "$work/package.log" "$says" || fail "$sequence: $step: cpack did not say \"$says\": $(cat "$work/package.log")"
          [[ $what != refuses ]] || said "$work/package.log" "-DTARVIK_PACKAGE_STOPPING_LIST=ON" ||
            fail "$sequence: $step: the refusal does not name its option"
          if ((packaged == 0)); then
            rm -rf "$work/unpacked"
            dpkg-deb -x "$work/package/"tarvik_*.deb "$work/unpacked"
            set +e
            "$work/unpacked/usr/bin/tarvik" >"$work/out" 2>&1
            ran=$?
            set -e
            expected=0
            [[ $named != stops ]] || expected=101
            ((ran == expected)) || fail "$sequence: $step: the packaged program ended with status $ran, not $expected"
            ((ran == 0)) || [[ $configured_stopping == ON || $configured_check == off ]] ||
              fail "$sequence: $step: a program whose run stops was packaged"
          fi
          ;;
      esac
    done
  done
  rm -rf "$work/package"
else
  leave_out "the package step, since cpack, dpkg-shlibdeps or dpkg-deb is not installed"
fi

if ((failures)); then
  echo "$failures embedding case(s) failed"
  exit 1
fi
if ((${#left_out[@]})); then
  echo "SKIP: every case run passed, but these were left out: $(IFS=';'; echo "${left_out[*]}")"
  exit 77
fi
echo "embedding: all cases passed"
