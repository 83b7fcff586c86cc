#!/usr/bin/env bash
# The commit-msg hook of tools/hooks: a table of subjects it takes or refuses, at the bounds of
# the length (in characters, under any locale) and of the areas, which are the guide's; then the
# hook installed in a scratch clone by the command that CONTRIBUTING.md gives, refusing and taking
# real commits, one written in an editor with git's comment lines above the subject among them;
# last, its check of every subject after a commit, in full, shallow and history-less clones.
# Usage: commit_msg_test.sh SOURCE-DIR
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"
source_dir=$(cd "$1" && pwd)
hook="$source_dir/tools/hooks/commit-msg"
command -v git >/dev/null || skip "git is not installed"
x() { printf "%${1}s" "" | tr ' ' x; }  # N letters

e() { printf "%${1}s" "" | sed 's/ /\xc3\xa9/g'; }  # N letters é, two bytes each

# taken|subject, or refused|subject. Each is judged under the C locale and under a UTF-8 one.
rows=(
  "taken|Reader: a plain subject"
  "taken|List check: an area of two words"
  "taken|Tools: $(x 65)"  # 72 characters
  "refused|Tools: $(x 66)"  # 73
  "taken|Docs: $(e 66)"  # 72 characters, 138 bytes
  "refused|Docs: $(e 67)"  # 73
  "taken|Merge: the fault rows judged by the fault program"
  "refused|Merge: $(x 66)"  # 73: merges are held to 72 too
  "refused|Merge branch 'issue-32'"
  "refused|tools/fuzz: a path is no area"
  "refused|WIP: not an area"
  "refused|reader: an area spelt otherwise"
  "refused|no area at all"
  "refused|: an empty area"
  "refused|Reader:no blank after the colon"
  "refused|Reader:  a blank where the text starts"
  "refused|Reader: "
  "refused|"
)
locales=(C)
utf8=$(locale -a 2>/dev/null | grep -iE '^(C|en_US)\.utf-?8$' | head -n 1 || true)
[[ -z $utf8 ]] || locales+=("$utf8")
for locale in "${locales[@]}"; do
  for row in "${rows[@]}"; do
    want=${row%%|*} subject=${row#*|}
    printf '%s\n\nThe body says why.\n' "$subject" >"$work/message"
    if LC_ALL=$locale bash "$hook" "$work/message" 2>"$work/said"; then got=taken; else got=refused; fi
    [[ $got == "$want" ]] || fail "under $locale, '$subject': $got, expected $want: $(cat "$work/said")"
    [[ $got == taken || -s "$work/said" ]] || fail "'$subject' was refused without a word"
  done
done
grep -qF "has 73 characters" <<<"$(LC_ALL=C bash "$hook" <(printf 'Docs: %s\n' "$(e 67)") 2>&1)" ||
  fail "73 characters of two bytes each are not counted as 73"

# The areas are the guide's, which names them all in one line of the commit rules.
guide=$(grep -m 1 -E '^- The areas, a closed set' "$source_dir/CONTRIBUTING.md" | grep -oE '`[^`]+:`' | tr -d '`:' || true)
[[ -n $guide && $guide == "$(bash "$hook" --areas)" ]] ||
  fail "CONTRIBUTING.md names the areas $(tr '\n' ',' <<<"$guide"); the hook takes $(bash "$hook" --areas | tr '\n' ',')"

# Installed as the contributors' guide says, in a clone of its own.
install=$(grep -oE '`git config core\.hooksPath [^`]+`' "$source_dir/CONTRIBUTING.md" | tr -d '`' | head -n 1)
[[ -n "$install" ]] || fail "CONTRIBUTING.md gives no command that installs the hook"
git init -q "$work/clone"
mkdir -p "$work/clone/tools/hooks"
cp "$hook" "$work/clone/tools/hooks/"
commit() { git -C "$work/clone" -c user.name=t -c user.email=t@example.invalid commit -q --allow-empty "$@" 2>"$work/said"; }
(cd "$work/clone" && eval "$install")
if commit -m "a subject without its area"; then fail "the installed hook took a subject without an area"; fi
grep -qF "does not start with its area" "$work/said" || fail "the refusal said: $(cat "$work/said")"
commit -m "Tests: a subject with its area" || fail "the installed hook refused a good subject: $(cat "$work/said")"
printf '# Please enter the commit message for your changes.\n\nDocs: written in an editor\n\n# a comment\n' >"$work/edited"
commit --cleanup=strip -F "$work/edited" || fail "the hook took a comment line for the subject: $(cat "$work/said")"
[[ $(git -C "$work/clone" log -1 --format=%s) == "Docs: written in an editor" ]] || fail "the edited commit was not made"

# Over history, as tools/lint checks it: every subject after a commit, a merge's too, which a
# commit made past the hook breaks; in a shallow clone without that commit, those it holds; none
# where there is no history, or one that never held it.
base=$(git -C "$work/clone" rev-parse --short HEAD)
commit --no-verify -m "a subject made past the hook"
git -C "$work/clone" checkout -q -b side
commit -m "Tests: a side branch"
git -C "$work/clone" checkout -q -
git -C "$work/clone" -c user.name=t -c user.email=t@example.invalid merge -q --no-ff --no-verify \
  -m "Merge branch 'side', as git names it" side
commit -m "Tests: a good subject on top"
since() {  # folder, commit: --since there; output in $work/since, status in $checked
  set +e
  (cd "$1" && bash "$hook" --since "$2") >"$work/since" 2>&1
  checked=$?
  set -e
}
since "$work/clone" "$base"
((checked != 0)) && grep -qF "a subject made past the hook" "$work/since" && grep -qF "Merge branch 'side'" "$work/since" &&
  ! grep -qF "Tests: a good subject on top" "$work/since" && grep -qF "2 of the 4 after $base" "$work/since" ||
  fail "--since $base, over two bad subjects among four: status $checked, said: $(cat "$work/since")"
since "$work/clone" "$(git -C "$work/clone" rev-parse HEAD~1)"
((checked == 0)) || fail "--since the merge refused the good commit after it: $(cat "$work/since")"
git clone -q --depth 1 "file://$work/clone" "$work/shallow"
since "$work/shallow" "$base"
((checked == 0)) && grep -qF "a shallow clone without $base" "$work/since" ||
  fail "a shallow clone of good commits: status $checked, said: $(cat "$work/since")"
rm -rf "$work/shallow"
git clone -q --depth 3 "file://$work/clone" "$work/shallow"
since "$work/shallow" "$base"
((checked != 0)) && grep -qF "Merge branch 'side'" "$work/since" ||
  fail "a shallow clone that holds a bad subject: status $checked, said: $(cat "$work/since")"
mkdir "$work/export"
since "$work/export" "$base"
((checked == 0)) && grep -qF "no git history here, none checked" "$work/since" ||
  fail "a tree without history: status $checked, said: $(cat "$work/since")"
git init -q "$work/export"
git -C "$work/export" -c user.name=t -c user.email=t@example.invalid commit -q --allow-empty --no-verify -m "imported"
since "$work/export" "$base"
((checked == 0)) && grep -qF "$base is not in this history" "$work/since" ||
  fail "a history of its own: status $checked, said: $(cat "$work/since")"

finish "commit-msg: ${#rows[@]} subjects taken or refused as their rows say; installed by \`$install\`, it guards real commits"
