#!/usr/bin/env bash
# Formats the C++ sources that git tracks with the project's .clang-format, in place.
#   scripts/format.sh            rewrite every file that differs
#   scripts/format.sh --check    change nothing; list the files that differ and fail if any do
set -euo pipefail
cd "$(dirname "$0")/.."

# One version only: another lays the same code out differently, and the check would fail.
formatter=clang-format-19

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

command -v "$formatter" >/dev/null || {
  echo "$formatter is missing (Debian package $formatter): run scripts/setup.sh" >&2
  exit 2
}

# With braces on their own line and no column limit, clang-format breaks every lambda before its
# body. A body it leaves on one line goes back behind the lambda's introducer, so that
# "[this] { close(); }" stays as written (never behind a line comment or a preprocessor line).
rejoinLambdas='s~^(?![ \t]*#)((?:\x22(?:[^\x22\\\n]|\\.)*\x22|\x27(?:[^\x27\\\n]|\\.)*\x27|(?!//)[^\n\x22\x27])*\[(?:[^\[\]\n]|\[[^\[\]\n]*\])*\](?:[ \t]*\((?:\x22(?:[^\x22\\\n]|\\.)*\x22|\x27(?:[^\x27\\\n]|\\.)*\x27|(?!//)[^\n\x22\x27])*\))?(?:[ \t]*mutable)?(?:[ \t]*noexcept)?(?:[ \t]*->(?:\x22(?:[^\x22\\\n]|\\.)*\x22|\x27(?:[^\x27\\\n]|\\.)*\x27|(?!//)[^\n\x22\x27])+?)?)[ \t]*\n[ \t]*(\{[^\n]*\})~$1 $2~mg'

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
((${#files[@]})) || exit 0

# Formatted copies in a scratch tree, then compared with (or copied over) the sources.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp --parents -t "$scratch" -- "${files[@]}"

style="$PWD/.clang-format"
(cd "$scratch" && printf '%s\0' "${files[@]}" \
   | xargs -0 -n 40 -P 4 "$formatter" -i --style="file:$style" -- \
   && printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P 4 perl -0777 -i -pe "$rejoinLambdas")

differing=0
for f in "${files[@]}"; do
  cmp -s "$scratch/$f" "$f" && continue

  if ((check)); then
    echo "needs formatting: $f"
    differing=$((differing + 1))
  else
    cat "$scratch/$f" > "$f"
  fi
done

if ((differing)); then
  echo "$differing file(s) differ from .clang-format; run scripts/format.sh" >&2
  exit 1
fi
