#!/usr/bin/env bash
# The commit-msg hook of tools/hooks: a table of subjects it takes or refuses, at the bounds of
# the length and of the area prefix, then the hook installed in a scratch clone by the command
# that CONTRIBUTING.md gives, refusing and taking real commits, one written in an editor with
# git's comment lines above the subject among them.
# Usage: commit_msg_test.sh SOURCE-DIR
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"
source_dir=$(cd "$1" && pwd)
hook="$source_dir/tools/hooks/commit-msg"
command -v git >/dev/null || skip "git is not installed"
x() { printf "%${1}s" "" | tr ' ' x; }  # N letters

# taken|subject, or refused|subject.
rows=(
  "taken|Reader: a plain subject"
  "taken|tools/fuzz: an area that is a path"
  "taken|Tools: $(x 65)"  # 72 characters
  "refused|Tools: $(x 66)"  # 73
  "taken|$(x 30): thirty before the colon"
  "refused|$(x 31): thirty-one before the colon"
  "refused|no area at all"
  "refused|: an empty area"
  "refused|Reader:no blank after the colon"
  "refused|Reader:  a blank where the text starts"
  "refused|"
  "taken|Merge branch 'issue-32'"
)
for row in "${rows[@]}"; do
  want=${row%%|*} subject=${row#*|}
  printf '%s\n\nThe body says why.\n' "$subject" >"$work/message"
  if bash "$hook" "$work/message" 2>"$work/said"; then got=taken; else got=refused; fi
  [[ $got == "$want" ]] || fail "'$subject' (${#subject} characters): $got, expected $want"
  [[ $got == taken || -s "$work/said" ]] || fail "'$subject' was refused without a word"
done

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

finish "commit-msg: ${#rows[@]} subjects taken or refused as their rows say; installed by \`$install\`, it guards real commits"
