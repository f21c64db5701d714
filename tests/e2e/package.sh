# The Debian packages as a user gets them: built with CPack (twice, to see that the same build gives the same
# bytes), their dependencies read from the shared libraries, checked by lintian and installed (into a scratch
# root, so the machine is left as it was). From a folder under /tmp without DATA, the installed lantern finds
# its installed data, shows the main page and ends with the credits on Esc, and an installed tool finds it too.
BIN=$1
source "$(dirname "$0")/lib/xvfb.bash"
if [ "${SKIP_PACKAGE:-}" = 1 ]; then echo "package: skipped (SKIP_PACKAGE=1)"; exit 77; fi

# Built three times: the second gives the same bytes; the third, under a umask that lets no one else read what
# is made, packages that hold the same bytes (the ar archive's own headers carry the mode of cpack's scratch
# files, which dpkg reads no more than their owner), every folder 0755 and every file 0644 or 0755.
for run in 1 2 3; do
  mask=$(umask)
  [ "$run" != 3 ] || mask=077
  (umask "$mask" && cd "$BIN" && cpack -G DEB -B "$work/pkg$run" >"$work/cpack.log" 2>&1) ||
    fail "cpack: $(tail -3 "$work/cpack.log")"
done
show=$(ls "$work"/pkg1/lantern_*.deb)
tools=$(ls "$work"/pkg1/lantern-tools_*.deb)
for deb in "$show" "$tools"; do
  cmp -s "$deb" "$work/pkg2/$(basename "$deb")" || fail "two builds of $(basename "$deb") differ"
  for member in debian-binary control.tar.gz data.tar.gz; do
    cmp -s <(ar p "$deb" "$member") <(ar p "$work/pkg3/$(basename "$deb")" "$member") ||
      fail "the $member of $(basename "$deb") differs when built under umask 077"
  done
  dpkg-deb -c "$work/pkg3/$(basename "$deb")" |
    awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x)$/ { print; bad = 1 } END { exit bad }' ||
    fail "$(basename "$deb") holds the entries above, not 0755 or 0644"
done

# Every dependency names a package of this machine; the show needs SDL and libopenmpt and not FFmpeg, which only
# the tools (the recorder) pull in, with the show itself for the data.
for deb in "$show" "$tools"; do
  for dep in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//'); do
    [ "$dep" = lantern ] && continue
    dpkg-query -W -f='${Status}' "$dep" 2>/dev/null | grep -q "install ok installed" || fail "unknown dependency $dep"
  done
done
depends=$(dpkg-deb -f "$show" Depends)
[[ $depends == *libsdl2* && $depends == *libopenmpt* ]] || fail "lantern's Depends lacks SDL or libopenmpt: $depends"
[[ $depends != *libav* ]] || fail "lantern depends on FFmpeg: $depends"
[[ $(dpkg-deb -f "$tools" Depends) == *"lantern (= $(dpkg-deb -f "$show" Version))"* ]] ||
  fail "lantern-tools does not depend on this lantern: $(dpkg-deb -f "$tools" Depends)"

command -v lintian >/dev/null || fail "lintian is missing (bash scripts/setup.sh --test)"
lintian --pedantic --tag-display-limit 0 "$show" "$tools" >"$work/lintian.log" 2>&1 || true
! grep -E "^[EWP]: " "$work/lintian.log" || fail "lintian has errors, warnings or pedantic notes (above)"

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root holds no libraries, so dpkg is told to go on without them: the machine's own serve the run.
dpkg --root="$root" --force-depends --force-not-root -i "$show" "$tools" >"$work/dpkg.log" 2>&1 ||
  fail "dpkg: $(tail -3 "$work/dpkg.log")"
for f in usr/bin/lantern usr/bin/lantern-pack usr/bin/lantern-record usr/share/lantern/DATA/GFX/MAINPAGE.PAK \
         usr/share/applications/lantern.desktop usr/share/metainfo/lantern.metainfo.xml \
         usr/share/doc/lantern/copyright usr/share/doc/lantern-tools/copyright \
         usr/share/doc/lantern/changelog.gz; do
  [ -e "$root/$f" ] || fail "the packages lack /$f"
done
# The desktop entry and the software centres' description pass their own validators.
desktop-file-validate "$root/usr/share/applications/lantern.desktop" || fail "desktop-file-validate (above)"
appstreamcli validate --no-net "$root/usr/share/metainfo/lantern.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/appstream.log")"
# A build with the browser's player packs it, for lantern-site.
[ ! -f "$BIN/web-player/lantern.wasm" ] || [ -f "$root/usr/share/lantern/web/lantern.wasm" ] ||
  fail "the packages lack the browser's player (/usr/share/lantern/web)"
for size in 16 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/lantern.png
  [ "$(identify -format %wx%h "$icon" 2>/dev/null)" = "${size}x$size" ] || fail "no ${size}x$size icon"
done
# A manual page for every program; every ELF program bound at load time, with fortified C library calls.
for program in "$root"/usr/bin/* "$root"/usr/lib/lantern/*; do
  name=$(basename "$program")
  [[ $program == */lib/* ]] || [ -s "$root/usr/share/man/man1/$name.1.gz" ] || fail "no manual page for $name"
  [[ $(file -b "$program") == ELF* ]] || continue
  [[ $(readelf -d "$program") == *BIND_NOW* ]] || fail "$name is not linked with BIND_NOW"
  [[ $(readelf --dyn-syms -W "$program") =~ __[a-z_]+_chk ]] || fail "$name calls no fortified function"
done

mkdir "$work/elsewhere"
(cd "$work/elsewhere" && "$root/usr/bin/lantern-capture" --frames 40 --out "$work/installed" >/dev/null) ||
  fail "the installed lantern-capture did not run from $work/elsewhere"
(cd "$BIN" && ./lantern-capture --frames 40 --out "$work/built" >/dev/null)
cmp -s "$work/installed/frames.tsv" "$work/built/frames.tsv" || fail "the installed lantern-capture saw other frames"
# The packages alone make an invitation: its sample folder, its checks, its tools.
"$root/usr/bin/lantern-make" --init "$work/elsewhere/party" >/dev/null &&
  "$root/usr/bin/lantern-make" "$work/elsewhere/party" --no-film --no-site >"$work/made" 2>&1 &&
  grep -q "^lantern-make: the installed programs in $root/usr/bin$" "$work/made" &&
  cmp -s "$work/elsewhere/party/out/DATA/CREDITS.TXT" "$root/usr/share/lantern/DATA/CREDITS.TXT" ||
  fail "the packages' lantern-make: $(cat "$work/made")"

start_xvfb
export SDL_AUDIODRIVER=dummy
capture_frame "" 82 "$work/main.png"
(cd "$work/elsewhere" && exec "$root/usr/bin/lantern" >"$work/out" 2>"$work/err") &
lantern_pid=$!
wait_for_window 0
wait_for_picture "$work/main.png" || fail "the installed lantern never showed the main page"
press_esc_until_exit
expect_credits "installed"
echo "package: ok"
