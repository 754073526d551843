#!/usr/bin/env bash
# Lays out kivpm's C++ sources with clang-format and the checked-in
# .clang-format:
#   scripts/format.sh           rewrites every file that differs
#   scripts/format.sh --check   changes nothing; lists the files that differ
#                               and exits 1 when there are any
# The generated code-page tables are left as their generator writes them.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=fix
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
command -v clang-format >/dev/null || { echo "format.sh: clang-format is not installed (scripts/install-deps.sh installs it)" >&2; exit 2; }

generated='^src/platform/codepage/(codepage_tables|case_fold_table|latin_tables)\.cpp$'
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' | grep -Ev "$generated")
else
  mapfile -t files < <(find src tests bench tools -name '*.cpp' -o -name '*.h' | sort | grep -Ev "$generated")
fi

if [ "$mode" = fix ]; then
  clang-format -i --style=file "${files[@]}"
  exit 0
fi

bad=()
for f in "${files[@]}"; do
  if ! clang-format --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
    bad+=("$f")
  fi
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "format.sh: ${#bad[@]} of ${#files[@]} files are not laid out as .clang-format says (scripts/format.sh fixes them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format.sh: all ${#files[@]} files laid out as .clang-format says"
