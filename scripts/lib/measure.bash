# What the measurement scripts share: a failure is one line naming the script and the script exits 1; the
# checks of what a script needs; the private X server (xvfb.bash). Source it after setting `root` (the top of
# the repository).

me=$(basename "$0" .sh)
fail() { echo "$me: $*" >&2; exit 1; }

need_tools() {  # TOOL...
  local tool
  for tool; do command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup.sh --test)"; done
}

need_lantern() {  # BUILD_DIR
  [ -x "$1/lantern" ] || fail "no lantern in $1 (build it first)"
}

# For a script that runs programs: a private folder `work`; at exit the processes whose ids stand in the variables
# named (set, changed or emptied as the script goes) are ended, the X server stopped and the folder removed.
use_work() {  # VARIABLE...
  work=$(mktemp -d)
  kill_at_exit=("$@")
  trap cleanup EXIT
}
cleanup() {
  local name
  for name in "${kill_at_exit[@]}"; do [ -z "${!name:-}" ] || kill "${!name}" 2>/dev/null || true; done
  stop_xvfb
  rm -rf "$work"
}

# The browser measurements: Chromium and the page driver from web/node_modules, and for the show a built site.
need_browser() {
  [ -x /usr/bin/chromium ] || fail "chromium is missing (bash scripts/setup.sh --test)"
  [ -d "$root/web/node_modules/playwright-core" ] || fail "playwright-core is missing (cd web && npm ci)"
}
need_site() {  # SITE
  [ -f "$1/lantern.wasm" ] || fail "no site in $1 (bash scripts/build-web.sh)"
  need_browser
}

source "$root/scripts/lib/xvfb.bash"
