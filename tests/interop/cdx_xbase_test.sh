#!/usr/bin/env bash
# Index files from our writer, read back by Perl's XBase::Index (index_dump):
# every tag, every key and record number in our order, and seeks.
#   cdx_xbase_test.sh <tools build folder> <source folder>
set -euo pipefail
tools=$1
command -v index_dump >/dev/null || { echo "index_dump (libdbd-xbase-perl) missing"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tools/quorvat_cdx_write_sample" "$work/sample.cdx" "$work"
status=0

index_dump --type=char "$work/sample.cdx" > "$work/tags.perl" 2>/dev/null
if ! cmp -s "$work/tags.txt" "$work/tags.perl"; then
  echo "tag lists differ:"; diff "$work/tags.txt" "$work/tags.perl" || true; status=1
fi

for tag in NAME RATING CODE; do
  type=char; [ "$tag" = RATING ] && type=num
  index_dump --type=$type "$work/sample.cdx" "$tag" > "$work/$tag.perl"
  lines=$(wc -l < "$work/$tag.txt")
  if [ "$lines" -ne 20000 ]; then echo "$tag: our listing has $lines keys"; status=1; fi
  if ! cmp -s "$work/$tag.txt" "$work/$tag.perl"; then
    echo "$tag differs (ours <, XBase::Index >):"
    diff "$work/$tag.txt" "$work/$tag.perl" | head -20 || true
    status=1
  fi
done

# Seeks: XBase::Index descends the interior nodes to the first key >= start.
while IFS=$'\t' read -r tag start expected; do
  got=$(index_dump --type=char --start="$start" "$work/sample.cdx" "$tag" | awk "NR == 1")
  if [ "$got" != "$expected" ]; then
    echo "seek $tag '$start': ours '$expected', XBase::Index '$got'"; status=1
  fi
done < "$work/seeks.txt"

# The name tag (first created, header at 0x600) must have three levels or
# more, so that the seeks descend interior nodes: its root and the root's
# first child are interior nodes (attribute bit 0x02 clear).
byte() { od -An -tu1 -j "$1" -N1 "$work/sample.cdx" | tr -d ' '; }
le32() { echo $(( $(byte $1) | $(byte $(($1+1))) << 8 | $(byte $(($1+2))) << 16 | $(byte $(($1+3))) << 24 )); }
be32() { echo $(( $(byte $1) << 24 | $(byte $(($1+1))) << 16 | $(byte $(($1+2))) << 8 | $(byte $(($1+3))) )); }
root=$(le32 $((0x600)))
child=$(be32 $((root + 12 + 33 + 4)))
if [ $(( $(byte $root) & 2 )) -ne 0 ] || [ $(( $(byte $child) & 2 )) -ne 0 ]; then
  echo "NAME tag has fewer than three levels"; status=1
fi

[ $status -eq 0 ] && echo "XBase::Index reads our index identically"
exit $status
