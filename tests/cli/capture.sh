#!/usr/bin/env bash
# lantern-capture from the outside: repeatable frames.tsv, written as the run goes and kept when it is
# interrupted, one exit code per kind of failure, flat memory.
set -euo pipefail
BIN=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$BIN"

keys="F3@40,Right@80-90,F2@140,Esc@200"
printf 'F3@40\nRight@80-90\n\nF2@140 Esc@200\n' >"$work/keys.txt"
./lantern-capture --keys "$keys" --out "$work/a" >/dev/null
./lantern-capture --keys "@$work/keys.txt" --out "$work/b" >/dev/null
cmp -s "$work/a/frames.tsv" "$work/b/frames.tsv" || fail "the same script gave two different frames.tsv"
[ "$(wc -l <"$work/a/frames.tsv")" -eq 200 ] || fail "frames.tsv should hold a header and 199 frames"

# Interrupted, the run ends as Esc ends it and keeps every line: frames.tsv, written as the run goes beside the
# old one, replaces it.
mkdir "$work/c"
printf 'old\n' >"$work/c/frames.tsv"
./lantern-capture --frames 5000000 --out "$work/c" >"$work/c.out" &
pid=$!
written() {  # the lines in the file being written beside it, unnamed (seen through the writer's descriptors) or not
  local fd
  for fd in /proc/$pid/fd/*; do
    case "$(readlink "$fd")" in "$work/c/#"* | "$work/c/.frames.tsv."*) wc -l <"$fd"; return ;; esac
  done
  echo 0
}
for _ in $(seq 100); do
  [ "$(written)" -gt 200 ] && break
  sleep 0.1
done
[ "$(written)" -gt 200 ] || fail "frames.tsv was not written as the run went"
[ "$(cat "$work/c/frames.tsv")" = old ] || fail "the old frames.tsv was replaced before the run ended"
kill -INT $pid
wait $pid || fail "an interrupted capture exited $?"
grep -q "Music            : Qu4rk" "$work/c.out" || fail "an interrupted capture printed no credits"
awk -F'\t' 'NF != 18 { exit 1 }' "$work/c/frames.tsv" || fail "frames.tsv has a cut line"
[ "$(wc -l <"$work/c/frames.tsv")" -gt 200 ] || fail "the interrupted run's frames.tsv is short"
[ -z "$(ls -A "$work/c" | grep '^\.')" ] || fail "an interrupted capture left $(ls -A "$work/c")"

# A command line it cannot take: one line and exit 2; a failure: one line and exit 1.
touch "$work/file"
while read -r want args; do
  status=0
  ./lantern-capture --frames 40 $args >/dev/null 2>"$work/err" || status=$?
  [ $status -eq "$want" ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$args: exit $status, want $want: $(cat "$work/err")"
done <<CASES
2 --keys F4@3
2 --frames 0
2 --frames 4294967311
2 --keys Right@4294967311
2 --png 5
2 --bogus
2 --tour --keys Esc@40
2 --out
1 --keys @$work/none.txt
1 --keys @$work
1 --out $work/file
CASES

# Without --out nothing is kept per frame: twenty times the frames, the same peak memory. (Under the
# sanitizers peak memory measures the sanitizer instead.)
if [ "${SANITIZED:-OFF}" != ON ]; then
  peak() { /usr/bin/time -f %M ./lantern-capture --frames "$1" 2>&1 >/dev/null | tail -1; }
  short=$(peak 10000)
  long=$(peak 200000)
  [ $((long - short)) -le 2048 ] || fail "peak memory grew from $short KB to $long KB over 200,000 frames"
fi
echo ok
