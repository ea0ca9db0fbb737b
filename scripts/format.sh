#!/usr/bin/env bash
# Formats the C++ sources that git tracks with the project's .clang-format, in place.
#   scripts/format.sh            rewrite every file that differs
#   scripts/format.sh --check    change nothing; list the files that differ and fail if any do
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

command -v clang-format >/dev/null || { echo "clang-format is missing: run scripts/setup.sh" >&2; exit 2; }

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')

if ((check == 0)); then
  ((${#files[@]})) && clang-format -i --style=file -- "${files[@]}"
  exit 0
fi

differing=0
for f in "${files[@]}"; do
  if ! clang-format --style=file -- "$f" | cmp -s - "$f"; then
    echo "needs formatting: $f"
    differing=$((differing + 1))
  fi
done

if ((differing)); then
  echo "$differing file(s) differ from .clang-format; run scripts/format.sh" >&2
  exit 1
fi
