# The Debian package as a user gets it: built with CPack, its dependencies read from the shared libraries,
# installed (into a scratch root, so the machine is left as it was), and the installed lantern started from a
# folder under /tmp without DATA: it finds its installed data, shows the main page and ends with the credits on Esc.
BIN=$1
source "$(dirname "$0")/lib/xvfb.bash"
if [ "${SKIP_PACKAGE:-}" = 1 ]; then echo "package: skipped (SKIP_PACKAGE=1)"; exit 77; fi

(cd "$BIN" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || fail "cpack: $(tail -3 "$work/cpack.log")"
deb=$(ls "$work"/pkg/lantern_*.deb)

# Every dependency names a package of this machine, and the two the show cannot run without are among them.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libopenmpt; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
for dep in $(tr ',' '\n' <<<"$depends" | sed 's/(.*)//; s/|.*//'); do
  dpkg-query -W -f='${Status}' "$dep" 2>/dev/null | grep -q "install ok installed" || fail "unknown dependency $dep"
done

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root holds no libraries, so dpkg is told to go on without them: the machine's own serve the run.
dpkg --root="$root" --force-depends --force-not-root -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg: $(tail -3 "$work/dpkg.log")"
for f in usr/bin/lantern usr/bin/lantern-pack usr/share/lantern/DATA/GFX/MAINPAGE.PAK \
         usr/share/applications/lantern.desktop usr/share/icons/hicolor/256x256/apps/lantern.png; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
"$root/usr/bin/lantern-pack" --help >/dev/null || fail "the installed lantern-pack does not run"

start_xvfb
export SDL_AUDIODRIVER=dummy
capture_frame "" 82 "$work/main.png"
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && exec "$root/usr/bin/lantern" >"$work/out" 2>"$work/err") &
lantern_pid=$!
wait_for_window 0
wait_for_picture "$work/main.png" || fail "the installed lantern never showed the main page"
press_esc_until_exit
expect_credits "installed"
echo "package: ok"
