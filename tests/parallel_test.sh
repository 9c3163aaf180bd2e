#!/bin/sh
# A batch spread over shards with GNU parallel, one case per line, gives the
# same output as one plain run: each shard ends at the end of its input,
# which the tools take as the end of the run, and --keep-order puts the
# shards back in order.
#   parallel_test.sh BUILD_DIR
set -eu
build=$1
command -v parallel >/dev/null || { echo "GNU parallel is not installed (apt-get install parallel)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 1000 small keysearch cases and 1000 stackgen cases, one per line.
awk 'BEGIN {
  srand(7)
  for (i = 0; i < 1000; i++) {
    n = 1 + int(rand() * 30); c = ""
    for (q = 0; q < n; q++) c = c sprintf("%c", 65 + int(rand() * 3))
    a = 1 + int(rand() * n); b = 1 + int(rand() * n)
    print 1 + int(rand() * 8), substr(c, 1 + int(rand() * (n - a + 1)), a), substr(c, 1 + int(rand() * (n - b + 1)), b), c
  }
}' > "$work/keysearch.in"
awk 'BEGIN {
  srand(8)
  for (i = 0; i < 1000; i++) {
    n = 1 + int(rand() * 6); line = n
    for (k = 0; k < n; k++) line = line " " (k * 3 - 7) " " int(rand() * 2001 - 1000)
    print line
  }
}' > "$work/stackgen.in"
for tool in keysearch stackgen; do
  bin="$build/$tool/$tool"
  "$bin" < "$work/$tool.in" > "$work/$tool.plain"
  parallel --pipe --keep-order -N 100 "$bin" < "$work/$tool.in" > "$work/$tool.sharded"
  cmp "$work/$tool.plain" "$work/$tool.sharded"
  [ -s "$work/$tool.plain" ]
done
# The README's recipe, with a bad line in the middle of the batch: every
# answer is there, in order, the bad line's in-band, and the status is 1.
bin="$build/keysearch/keysearch"
{ head -n 500 "$work/keysearch.in"; echo "3 AB CD"; tail -n 500 "$work/keysearch.in"; } > "$work/bad.in"
status=0
"$bin" --lines --keep-going < "$work/bad.in" > "$work/bad.plain" 2>/dev/null || status=$?
[ "$status" -eq 1 ]
status=0
parallel --pipe --keep-order --block 10k --joblog "$work/jobs.log" \
  "$bin" --lines --keep-going -j 1 < "$work/bad.in" > "$work/bad.sharded" 2> "$work/bad.err" || status=$?
[ "$status" -eq 1 ] || { echo "parallel exited with $status, not 1"; exit 1; }
# A shard counts its cases from its own start, so only the numbers differ.
strip() { sed 's/^error: case [0-9]*:/error: case:/' "$1"; }
[ "$(strip "$work/bad.plain")" = "$(strip "$work/bad.sharded")" ]
grep -q '^error: case [0-9]*: line ends before the ciphertext$' "$work/bad.sharded"
# One diagnostic, and nothing from parallel itself.
[ "$(wc -l < "$work/bad.err")" -eq 1 ] || { cat "$work/bad.err"; exit 1; }
[ "$(awk 'NR > 1 && $7 != 0' "$work/jobs.log" | wc -l)" -eq 1 ]
echo "sharded runs match the plain runs"
