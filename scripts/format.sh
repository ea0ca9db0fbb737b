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
# body. This puts a body that it leaves on one line back behind the lambda's introducer, so that
# "[this] { close(); }" stays as written, and rejoins what clang-format then moved to the next
# line where the source had it on the lambda's line. Never behind a comment or a preprocessor
# line. Arguments: the folder of the formatted copies, then the sources' paths.
read -r -d '' rejoinLambdas <<'PERL' || true
use strict;
use warnings;

my $formattedFolder = shift;
my $literal = qr/"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'/;
my $code = qr/(?:$literal|(?!\/\/)[^\n"'])/;
my $introducer = qr/\[(?:[^\[\]\n]|\[[^\[\]\n]*\])*\](?:[ \t]*\($code*\))?(?:[ \t]*mutable)?(?:[ \t]*noexcept)?(?:[ \t]*->$code+?)?/;

sub slurp
{
    my ($path) = @_;
    open my $in, '<', $path or die "$path: $!\n";
    local $/;
    my $text = <$in>;
    close $in;
    return $text;
}

# Runs of blanks count as one, and indentation not at all.
sub flatten
{
    my ($text) = @_;
    $text =~ s/[ \t]+/ /g;
    $text =~ s/^ //mg;
    return $text;
}

for my $path (@ARGV)
{
    my $text = slurp ("$formattedFolder/$path");
    my $source = flatten (slurp ($path));

    # Innermost lambda first; \x01 marks each join.
    1 while $text =~ s/^(?![ \t]*#)($code*$introducer)[ \t]*\n[ \t]*(\{[^\n]*\})/$1\x01$2/mg;

    my @lines = split /\n/, $text, -1;

    for (my $i = 0; $i < $#lines; ++$i)
    {
        next unless $lines[$i] =~ /\x01/;

        while ($i < $#lines)
        {
            (my $next = $lines[$i + 1]) =~ s/^[ \t]+//;
            last if $next eq "" || $next =~ m{^(//|/\*|#)};

            my $here = flatten ($lines[$i] =~ s/\x01/ /gr);
            my $after = flatten ($next);
            my $gap;

            if (index ($source, "$here$after") >= 0)     { $gap = ""; }
            elsif (index ($source, "$here $after") >= 0) { $gap = " "; }
            else                                         { last; }

            $lines[$i] .= $gap . $next;
            splice @lines, $i + 1, 1;
        }
    }

    open my $out, '>', "$formattedFolder/$path" or die "$formattedFolder/$path: $!\n";
    print $out (join ("\n", @lines) =~ s/\x01/ /gr);
    close $out;
}
PERL

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
((${#files[@]})) || exit 0

# Formatted copies in a scratch tree, then compared with (or copied over) the sources.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp --parents -t "$scratch" -- "${files[@]}"

style="$PWD/.clang-format"
(cd "$scratch" && printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P 4 "$formatter" -i --style="file:$style" --)
printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P 4 perl -e "$rejoinLambdas" -- "$scratch"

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
