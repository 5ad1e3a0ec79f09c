#!/usr/bin/env bash
# What `cmake --install` lays out: the three programs, the desktop entries and
# their icons, the manual page (naming every command the program offers) and
# the bash completion.
#   check-install.sh BUILD_DIR
set -euo pipefail
BUILD=$1
STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT
DESTDIR=$STAGE cmake --install "$BUILD" --prefix /usr >/dev/null
fail() { echo "FAIL: $*" >&2; exit 1; }

for f in usr/bin/velmar usr/bin/velmar-ledger usr/bin/velmar-sysadmin usr/libexec/velmar/ledger usr/libexec/velmar/sysadmin; do
  [ -x "$STAGE/$f" ] || fail "$f missing or not executable"
done
for f in usr/share/applications/velmar-ledger.desktop usr/share/applications/velmar-sysadmin.desktop \
         usr/share/icons/hicolor/scalable/apps/velmar-ledger.svg usr/share/icons/hicolor/scalable/apps/velmar-sysadmin.svg \
         usr/share/man/man1/velmar.1.gz usr/share/bash-completion/completions/velmar usr/share/doc/velmar/README.md; do
  [ -f "$STAGE/$f" ] || fail "$f missing"
done

# Each entry starts an installed program and shows an installed icon.
for entry in ledger:账务 sysadmin:系统管理; do
  prog=${entry%%:*} name=${entry#*:}
  d=$STAGE/usr/share/applications/velmar-$prog.desktop
  grep -qx "Exec=velmar-$prog" "$d" || fail "velmar-$prog.desktop does not start velmar-$prog"
  grep -qx "Icon=velmar-$prog" "$d" || fail "velmar-$prog.desktop names another icon"
  grep -qx "Name=$name" "$d" || fail "velmar-$prog.desktop is not called $name"
  if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$d"; fi
  "$STAGE/usr/bin/velmar-$prog" --version | grep -q "$prog (Velmar) [0-9]" || fail "velmar-$prog --version"
done

# The manual names every command of the installed program.
man=$(gzip -dc "$STAGE/usr/share/man/man1/velmar.1.gz")
"$STAGE/usr/bin/velmar" --help | sed -n 's/^  \([a-z][a-z-]*\( [a-z][a-z-]*\)\?\)  .*/\1/p' | while read -r cmd; do
  grep -qxF ".B $cmd" <<<"$man" || fail "the manual page does not name $cmd"
done

# The completion loads, and offers the commands and a command's options.
bash -n "$STAGE/usr/share/bash-completion/completions/velmar" || fail "completion does not parse"
out=$(PATH=$STAGE/usr/bin:$PATH bash -c '
  if [ -f /usr/share/bash-completion/bash_completion ]; then
    source /usr/share/bash-completion/bash_completion
  else
    # What the completion uses of the bash-completion package.
    _init_completion() { words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; cur=${words[cword]}; prev=${words[cword-1]}; }
    _filedir() { :; }
  fi
  source "$1"
  COMP_WORDS=(velmar re); COMP_CWORD=1
  _velmar; echo "${COMPREPLY[*]}"
  COMP_WORDS=(velmar report ba); COMP_CWORD=2
  _velmar; echo "${COMPREPLY[*]}"
  COMP_WORDS=(velmar --set 001 post --m); COMP_CWORD=4
  _velmar; echo "${COMPREPLY[*]}"' _ "$STAGE/usr/share/bash-completion/completions/velmar")
grep -q "report" <<<"$out" && grep -q "review" <<<"$out" || fail "completion of commands: $out"
grep -q "balance" <<<"$out" || fail "completion of a second word: $out"
grep -q -- "--month" <<<"$out" || fail "completion of options: $out"
echo "install layout ok"
