#!/usr/bin/env bash
# The commands and files that the documents name are there, as written. Every preset that
# README.md, CONTRIBUTING.md or bench/README.md tells a reader to use exists, of the kind the
# command needs: `cmake --preset P` a configure preset, `cmake --build --preset P` a build preset,
# `cmake --workflow --preset P` a workflow preset, `ctest --preset P` a test preset. Each row of
# the contributors' table of presets names a configure preset and the build folder it really
# uses. Every script and file that CONTRIBUTING.md and bench/README.md name exists; the source map
# names every top-level folder and every tool and script; the table of suites is tools/suites.txt's
# list, in its order. The manual page's rebuild command, in its NOTES, is the README's. Given a
# build, the README's examples of a diagnostic are what that build prints: each stands in a block
# marked for its compiler, and each place in the sources, `src/FILE:LINE:COLUMN`, in a block of
# this build's compiler is where its runs stop, the example of a fatal stop is a run's first line,
# and the build's check and its status line print their examples exactly.
# A cross build's programs are run through the command in TARVIK_EMULATOR.
# Usage: readme_commands_test.sh SOURCE-DIR [BUILD-DIR COMPILER-ID [README [MANUAL-PAGE]]]
#   (defaults: no build, SOURCE-DIR/README.md, SOURCE-DIR/doc/tarvik.1.in)
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"
source_dir=$(cd "$1" && pwd)
build_dir=${2:-}
compiler=${3:-}
readme=$(realpath "${4:-$source_dir/README.md}")
manual=$(realpath "${5:-$source_dir/doc/tarvik.1.in}")
emulator=${TARVIK_EMULATOR:-}
cd "$source_dir"
contributing=CONTRIBUTING.md
bench=bench/README.md

# The quoted names that `--list-presets` prints, one a line.
listed() { "$@" --list-presets 2>/dev/null | sed -n 's/^ *"\([^"]*\)".*/\1/p'; }
configure=$(listed cmake)
build=$(listed cmake --build)
workflow=$(listed cmake --workflow)
test=$(listed ctest)
[[ -n "$configure" && -n "$build" && -n "$workflow" && -n "$test" ]] ||
  { echo "cmake lists no preset of some kind in $source_dir"; exit 1; }

named=0
while read -r command; do
  preset=${command##* }
  case "$command" in
    "cmake --preset "*) kind=configure list=$configure ;;
    "cmake --build "*) kind=build list=$build ;;
    "cmake --workflow "*) kind=workflow list=$workflow ;;
    "ctest --preset "*) kind=test list=$test ;;
  esac
  named=$((named + 1))
  grep -qxF "$preset" <<<"$list" || fail "a document runs \`$command\`: there is no $kind preset \"$preset\""
done < <(grep -ohE '(cmake|ctest)( --build| --workflow)? --preset [A-Za-z0-9_-]+' "$readme" "$contributing" "$bench")

# The table's rows: | `name` | `folder/` | ...
rows=$(sed -nE 's/^\| `([A-Za-z0-9_-]+)` \| `(build[^`]*)\/` \|.*/\1 \2/p' "$contributing")
[[ -n "$rows" ]] || fail "$contributing has no table of presets and their build folders"
# A preset's build folder, following what it inherits, as the preset file writes it.
folder_script=$work/folder.cmake
cat >"$folder_script" <<'CMAKE'
file(READ "CMakePresets.json" json)
string(JSON count LENGTH "${json}" configurePresets)
math(EXPR last "${count} - 1")
set(wanted "${preset}")
set(folder "")
while(wanted AND NOT folder)
  set(next "")
  foreach(i RANGE ${last})
    string(JSON name GET "${json}" configurePresets ${i} name)
    if(name STREQUAL wanted)
      string(JSON folder ERROR_VARIABLE none GET "${json}" configurePresets ${i} binaryDir)
      string(JSON next ERROR_VARIABLE none GET "${json}" configurePresets ${i} inherits)
      if(none)
        set(next "")
      elseif(next MATCHES "^\\[")  # a list of presets: the first one decides
        string(JSON next GET "${next}" 0)
      endif()
    endif()
  endforeach()
  set(wanted "${next}")
endwhile()
string(REPLACE "\${sourceDir}/" "" folder "${folder}")
message("${folder}")
CMAKE
while read -r preset folder; do
  named=$((named + 1))
  grep -qxF "$preset" <<<"$configure" || { fail "the table of presets names \"$preset\": no configure preset"; continue; }
  actual=$(cmake -Dpreset="$preset" -P "$folder_script" 2>&1)
  [[ "$actual" == "$folder" ]] || fail "the table says preset \"$preset\" builds in $folder/; it builds in $actual/"
done <<<"$rows"

# The commands of the example block in NOTES, a line ending in && joined with the next: each must
# be a line of the README.
rebuild=$(sed -n '/^\.SH NOTES/,/^\.SH /p' "$manual" | sed -n '/^\.EX/,/^\.EE/{/^\.E[XE]/d;p}' |
  sed 's/\\-/-/g' | awk '{ sub(/^ +/, ""); line = line $0 } / &&$/ { line = line " "; next } { print line; line = "" }')
[[ -n "$rebuild" ]] || fail "the manual page's NOTES give no rebuild command"
while read -r command; do
  [[ -z "$command" ]] || grep -qxF -- "$command" "$readme" ||
    fail "the manual page rebuilds with \`$command\`, which the README does not give"
done <<<"$rebuild"
if sed -n '/^\.SH NOTES/,/^\.SH /p' "$manual" | grep -q 'src/'; then
  fail "the manual page's NOTES name a file of the source tree, which a package user does not have"
fi

# Every path in code that the contributors' and the benchmarks' documents give: a word with a
# slash, or a file of the tree's kinds, that is not a build folder's, an absolute path, a
# header's include name or a placeholder in capitals. A pattern (`src/report.*`) names the files it matches.
paths=0
while read -r document word; do
  paths=$((paths + 1))
  [[ $document == "$bench" && $word == ../* ]] && word=bench/$word
  compgen -G "$word" >/dev/null || fail "$document names $word, which does not exist"
done < <(for document in "$contributing" "$bench"; do
  grep -oE '`[^`]+`|\]\([^)]+\)' "$document" | tr -d '`' | sed -E 's/^\]\((.*)\)$/\1/' | tr ' ' '\n' |
    sed -E 's/[,;:)]+$//' | grep -E '/|\.(sh|txt|json|cmake|md|cpp|h|c|in|png)$|^LICENSE$|^\.[a-z-]+$' |
    grep -vE '^(/|build|-|\$)|[="]|\.\.\.|(^|[/._-])(NAME|PRESET|SUITES|RUNS|VALUES|LARGEST|BENCH)([/._-]|$)' | sort -u | sed "s|^|$document |"
done)
((paths > 0)) || fail "the documents name no file at all"

# The source map: the first cell of each row of the table after "## Source map".
mapped=$(sed -n '/^## Source map/,/^## /p' "$contributing" | sed -nE 's/^\| ([^|]+) \|.*/\1/p' | grep -oE '`[^`]+`' | tr -d '`')
[[ -n "$mapped" ]] || fail "$contributing has no source map"
if [[ -e .git ]]; then tracked=$(git ls-files); else tracked=$(find . -type f ! -path './build*' ! -path './.git/*' | sed 's|^\./||'); fi
# Every top-level folder, every tool and every script.
required=$( (sed -nE 's|^([^/]+)/.*|\1/|p' <<<"$tracked" | sort -u; grep -E '^tools/|\.sh$' <<<"$tracked") | sort -u)
while read -r path; do
  found=0
  for entry in $mapped; do
    # shellcheck disable=SC2053 # an entry may be a pattern, as src/report.*
    [[ $path == $entry || ${path%/} == "${entry%/}" ]] && found=1
  done
  ((found)) || fail "the source map in $contributing does not name $path"
done <<<"$required"

# The suites the test command runs and the ones the contributors' table lists, in the same order.
suites=$(grep -vE '^[[:space:]]*(#|$)' tools/suites.txt | awk '{ print $1 }')
listed_suites=$(sed -n '/^| Suite |/,/^$/p' "$contributing" | sed -nE 's/^\| `([^`]+)` \|.*/\1/p')
[[ -n "$suites" && "$suites" == "$listed_suites" ]] ||
  fail "$contributing lists the suites $(tr '\n' ' ' <<<"$listed_suites"); tools/suites.txt runs $(tr '\n' ' ' <<<"$suites")"

# The README's examples of a diagnostic, against the build's own runs.
examples=0
if [[ -n "$build_dir" ]]; then
  scratch=$work
  # A list for each stop that the README's examples show; the first line of each run's standard
  # error, and the places in the sources that they name.
  printf '3\n' >"$scratch/no-one"
  seq 1 20 >"$scratch/no-three"
  printf '1\n5\n' >"$scratch/gap"
  printf '1\n2\n3\n6x\n' >"$scratch/digit"
  { seq 1 74; echo 77; } >"$scratch/add"
  firsts=""
  for list in no-one no-three gap digit add; do
    firsts+=$( ($emulator "$build_dir/tests/tarvik_from_file" "$scratch/$list" || true) 2>&1 >/dev/null | head -n 1)$'\n'
  done
  places=$(grep -oE 'src/[A-Za-z0-9_/]+\.(cpp|h):[0-9]+:[0-9]+' <<<"$firsts" | sort -u)
  # The README's examples of a build's output are fenced blocks, each after a marker line
  # "<!-- example of a COMPILER build -->" (COMPILER as CMake names it, GNU or Clang); a place in
  # the sources outside such a block is an example that no build checks. Each line of a marked
  # block, led by its compiler and a tab:
  marked=$(awk '
    /^<!-- example of a [A-Za-z]+ build -->$/ { mark = $5; next }
    mark != "" && !open && /^```/ { open = 1; next }
    open && /^```$/ { open = 0; mark = ""; next }
    open { print mark "\t" $0; next }
    { mark = "" }' "$readme")
  place_pattern='src/[A-Za-z0-9_/]+\.(cpp|h):[0-9]+:[0-9]+'
  unmarked=$(comm -23 <(grep -oE "$place_pattern" "$readme" | sort) <(cut -f 2- <<<"$marked" | grep -oE "$place_pattern" | sort))
  [[ -z $unmarked ]] || fail "README.md names $(tr '\n' ' ' <<<"$unmarked")outside a block marked for its compiler"
  mine=$(sed -n "s/^$compiler"$'\t'"//p" <<<"$marked")
  while read -r place; do
    examples=$((examples + 1))
    grep -qxF "$place" <<<"$places" ||
      fail "README.md names $place, where no run of this $compiler build stops; they stop at $(tr '\n' ' ' <<<"$places")"
  done < <(grep -oE "$place_pattern" <<<"$mine")
  if [[ $compiler == GNU || $compiler == Clang ]]; then
    # The example of a fatal stop is a run's first line.
    stop=$(grep -m 1 "^thread 'main' panicked at " <<<"$mine" || true)
    examples=$((examples + 1))
    [[ -n "$stop" ]] && grep -qxF -- "$stop" <<<"$firsts" ||
      fail "README.md's fatal stop of a $compiler build, \"$stop\", is no run's first line: $firsts"
  fi
  if [[ $compiler == GNU ]]; then
    # The check's example: its list, 1 to 20, named as the README names it.
    block=$(grep -A 3 -m 1 '^/home/me/mylist.txt:20:1: warning: ' <<<"$mine" || true)
    printf '/home/me/mylist.txt' >"$scratch/shown"
    checked=$($emulator "$build_dir/tarvik_list_check" warn "$scratch/no-three" "$scratch/shown" 2>&1 || true)
    examples=$((examples + 1))
    [[ -n "$block" && "$block" == "$checked" ]] ||
      fail "README.md's example of the check is not what it prints:"$'\n'"$block"$'\n'"--- it prints:"$'\n'"$checked"
  fi
  # The status line that names the list, as configuring prints it for that list.
  line=$(grep -m 1 "^-- tarvik embeds the list that TARVIK_LIST names, '/home/me/mylist.txt'" "$readme")
  printf 'include("%s/cmake/embed_list.cmake")\ntarvik_say_list("/home/me/mylist.txt" "%s" 0)\n' \
    "$source_dir" "$scratch/no-three" >"$scratch/say.cmake"
  said=$(cmake -P "$scratch/say.cmake" 2>&1)
  examples=$((examples + 1))
  [[ -n "$line" && "$line" == "$said" ]] || fail "README.md's status line \"$line\" is not what configuring prints: \"$said\""
fi

finish "the README's examples of a diagnostic: $examples, each as the build prints it" \
  "the documents name $named presets and table rows and $paths files, each as it is, and every suite; the manual page rebuilds as the README does"
