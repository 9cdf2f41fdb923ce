#!/bin/sh
# Lists every C++ source that differs from what clang-format 14 makes of it under the committed .clang-format, and
# fails when there is one. Changes nothing; `clang-format-14 -i FILE` fixes a file.
set -eu
cd "$(dirname "$0")/.."

# Other versions lay some constructs out differently, so the check is pinned to the one Debian 12 ships.
if command -v clang-format-14 >/dev/null 2>&1; then
  format=clang-format-14
elif command -v clang-format >/dev/null 2>&1 && clang-format --version | grep -q 'version 14\.'; then
  format=clang-format
else
  echo "check-format: clang-format 14 is missing (scripts/setup.sh installs it)" >&2
  exit 2
fi

list=$(mktemp)
trap 'rm -f "$list"' EXIT
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -- '*.h' '*.hpp' '*.cpp' '*.cc' >"$list"
else
  find app bench src tests \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) | sort >"$list"
fi

differ=0
checked=0
# One file at a time, so that every file that differs is named.
while IFS= read -r f; do
  checked=$((checked + 1))
  if ! "$format" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "differs from .clang-format: $f"
    differ=$((differ + 1))
  fi
done <"$list"

if [ "$differ" -gt 0 ]; then
  echo "check-format: $differ of $checked files differ from .clang-format" >&2
  exit 1
fi
echo "check-format: all $checked files match .clang-format"
