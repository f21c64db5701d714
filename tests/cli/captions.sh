#!/usr/bin/env bash
# The captions and the site's lines from DATA: lantern-pack --captions and --site check them with every problem
# named once in the editors' form, and the show draws the same frames from DATA's CAPTIONS.TXT as from its
# built-in table, and from a DATA without one.
set -euo pipefail
BIN=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
src=$(cd "$(dirname "$0")/../.." && pwd)
cd "$work"

# The build's DATA holds the shipped captions in DATA's form; without the file the show has them built in.
cp -r "$BIN/DATA" with
cp -r "$BIN/DATA" without
rm without/CAPTIONS.TXT
[ -f with/CAPTIONS.TXT ] || fail "the build's DATA has no CAPTIONS.TXT"
for keys in --tour "F3@40,Right@120-300" "F3@60,Right@120,Right@140,Right@160,Right@180,F1@185,F3@200,Left@260" \
            "F2@100,F3@160,Right@220,Esc@300"; do
  args=(--tour)
  [ "$keys" = --tour ] || args=(--keys "$keys")
  for d in with without; do
    mkdir -p "root-$d" && rm -rf "root-$d/DATA" && cp -r "$d" "root-$d/DATA"
    "$BIN/lantern-capture" --root "root-$d" "${args[@]}" --out "frames-$d" >/dev/null
  done
  cmp -s frames-with/frames.tsv frames-without/frames.tsv || fail "$keys: other frames with DATA's captions"
done

# Every problem once, in line order, and nothing written; the shipped sources pass as they are.
check() {  # NAME OPTION SOURCE-TEXT EXPECTED-STDERR
  printf '%b' "$3" > in.txt
  rm -f out.txt
  local status=0
  "$BIN/lantern-pack" "$2" in.txt out.txt 2>err || status=$?
  [ "$(cat err)" = "$4" ] || fail "$1: expected '$4', got '$(cat err)'"
  [ "$status" = 1 ] && [ ! -e out.txt ] || fail "$1: exit $status, or an output was written"
}
nine=$(sed '/^#/d' "$src/assets/text/captions.txt")
check "panel" --captions "10,441 | nad panelem\n$(tail -8 <<<"$nine")\n" \
  "in.txt:1:1: error: at 10,441 the caption would draw over the bottom panel (y 448); its y is at most 440"
check "ISO-8859-2" --captions "$(head -8 <<<"$nine")\n| Dojazd na miejsce: \xb3\xf3d\xbc\n" \
  "in.txt: error: not UTF-8 (line 9 has the byte 0xB3): save it as UTF-8"
check "CR line ends" --captions "$(tr '\n' '\r' <<<"$nine")" \
  "in.txt: error: CR line ends (line 1 ends with a carriage return alone): save it with LF or CR LF line ends"
check "site: unknown line" --site "title: A\nopis: B\n" 'in.txt:2:1: error: a line is "title: ..." or "description: ..."'

printf '\xef\xbb\xbf%s\n' "$nine" > bom.txt
"$BIN/lantern-pack" --captions bom.txt CAPTIONS.TXT 2>err || fail "captions with a BOM are refused"
[ "$(cat err)" = "bom.txt: note: starts with a BOM (a byte order mark), which is left out" ] || fail "BOM: $(cat err)"
cmp -s CAPTIONS.TXT "$BIN/DATA/CAPTIONS.TXT" || fail "the BOM is not left out of CAPTIONS.TXT"
"$BIN/lantern-pack" --site "$src/assets/text/site.txt" SITE.TXT || fail "the shipped site.txt is refused"
[ "$(cat SITE.TXT)" = "title: lANtERn'99 iNViTAtiOn" ] || fail "SITE.TXT: $(cat SITE.TXT)"
status=0
"$BIN/lantern-pack" --captions --raw bom.txt x.txt 2>err || status=$?
[ "$status" = 2 ] && grep -q "each take IN alone" err || fail "--captions --raw: exit $status, $(cat err)"
echo "captions: ok"
