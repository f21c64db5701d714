#!/usr/bin/env bash
# The include layers of src/: every #include "folder/file" runs from a higher layer down to a lower one, or stays
# within its folder, and no files include each other round a loop. The check is first run on small trees that
# break each rule, so that it is known to see them.
set -euo pipefail
src=$(cd "$(dirname "$0")/../../src" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {
  python3 - "$1" <<'PY'
import os, re, sys
# Top to bottom; the folders of a row are side by side and include none of each other.
LAYERS = [["desktop", "browser", "headless", "record"], ["app"], ["windows"], ["state"], ["render"], ["sound"],
          ["resources"], ["input", "formats"], ["display", "files"]]
rank = {folder: r for r, row in enumerate(LAYERS) for folder in row}
root = sys.argv[1]
problems, edges = [], {}
for folder in sorted(os.listdir(root)):
    if folder not in rank:
        problems.append(f"{folder}/: a folder in no layer")
        continue
    for name in sorted(os.listdir(os.path.join(root, folder))):
        here = f"{folder}/{name}"
        with open(os.path.join(root, here), encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                if not m:
                    continue
                target = m.group(1)
                edges.setdefault(here, []).append(target)
                there = target.split("/")[0]
                if there == folder:
                    continue
                if there not in rank:
                    problems.append(f"{here}:{number}: includes {target}, in no layer")
                elif rank[there] <= rank[folder]:
                    way = "up" if rank[there] < rank[folder] else "sideways"
                    problems.append(f"{here}:{number}: includes {target}, {way} from {folder}/ to {there}/")

# A loop of includes, found by a depth-first walk.
state, path = {}, []
def walk(node):
    state[node] = "open"
    path.append(node)
    for nxt in edges.get(node, []):
        if state.get(nxt) == "open":
            loop = path[path.index(nxt):] + [nxt]
            problems.append("an include loop: " + " -> ".join(loop))
        elif nxt not in state:
            walk(nxt)
    path.pop()
    state[node] = "done"
for node in sorted(edges):
    if node not in state:
        walk(node)

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
PY
}

# tree NAME FILE=INCLUDE...: a small src/ whose FILE includes INCLUDE.
tree() {
  local dir=$work/$1
  shift
  for pair in "$@"; do
    mkdir -p "$dir/$(dirname "${pair%%=*}")"
    echo "#include \"${pair#*=}\"" >>"$dir/${pair%%=*}"
  done
  echo "$dir"
}

# Each rule broken once, and the line the check must print for it.
while IFS='|' read -r name files expected; do
  # shellcheck disable=SC2086
  dir=$(tree "$name" $files)
  status=0
  check "$dir" >"$work/$name.out" || status=$?
  [ "$status" -eq 1 ] || fail "$name: exit code $status, expected 1"
  grep -qF -- "$expected" "$work/$name.out" || fail "$name: expected '$expected', got: $(cat "$work/$name.out")"
done <<'CASES'
up|windows/fade.h=app/lantern.h app/lantern.h=display/console.h|windows/fade.h:1: includes app/lantern.h, up from windows/ to app/
sideways|desktop/main.cpp=headless/run.h|desktop/main.cpp:1: includes headless/run.h, sideways from desktop/ to headless/
formats|formats/pack.cpp=resources/depack.h|formats/pack.cpp:1: includes resources/depack.h, up from formats/ to resources/
mutual|render/a.h=render/b.h render/b.h=render/a.h|an include loop: render/a.h -> render/b.h -> render/a.h
loop|app/a.h=app/b.h app/b.h=app/c.h app/c.h=app/a.h|an include loop: app/a.h -> app/b.h -> app/c.h -> app/a.h
unknown|tools/x.cpp=display/console.h|tools/: a folder in no layer
CASES

# Downward includes and a folder's own pass.
check "$(tree fine app/a.cpp=app/a.h app/a.h=windows/w.h windows/w.h=display/console.h)" >"$work/fine.out" ||
  fail "a tree that keeps the layers: $(cat "$work/fine.out")"

check "$src" || fail "src/ breaks its layers (above)"
echo "include layers: ok"
