#!/usr/bin/env bash
# Builds the Debian package and checks it the way a player's machine uses it:
#  1. its dependencies name the runtime libraries and fonts, and each is satisfied by this Debian
#     machine's installed packages (as apt would need on a clean Debian 12);
#  2. it holds the program, the assets, a valid desktop entry and the icon it names;
#  3. installed with dpkg into a fresh, empty root folder, `kestrel --version` prints the package's
#     version, and `kestrel --headless --scene LEVEL1 --autopilot` wins level 1 and banks the score in
#     the XDG data folder, run from another folder with a clean environment and with the source tree
#     hidden (an empty mount over it, when this user may make one), and traced to show that no file of
#     the source tree or the build is opened (when strace is installed);
#  4. as root: in a chroot holding nothing but the package's dependencies and theirs (copied from this
#     machine's installed packages, with their records, so dpkg checks the Depends for real), the
#     package installs, the same two commands work, and the menu opens in a window on Xvfb and draws
#     its text with no error.
#
# Usage: scripts/package-check.sh [BUILD_DIR]
#   BUILD_DIR defaults to build/package (configured for a release without tests); an existing build
#   folder (build/release after scripts/test.sh) is reused as it is.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$repo/build/package}")

fail() { echo "package-check: FAILED: $*" >&2; exit 1; }
step() { echo "== $*"; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  step "configuring $build"
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKESTREL_BUILD_TESTS=OFF -DKESTREL_BUILD_BENCH=OFF >/dev/null
fi
step "building and packaging in $build"
# The flight figures too: the package installs them beside the assets.
cmake --build "$build" --target kestrel flight_figures -j "$(nproc)" >/dev/null
deb=$(cd "$build" && cpack -G DEB 2>"$build/cpack-errors.log" | sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
[ -f "$deb" ] || fail "cpack made no package"
debname=$(basename "$deb")
echo "package: $deb ($(stat -c %s "$deb") bytes)"

tmp=$(mktemp -d /tmp/kestrel-package-check.XXXXXX)
xvfb=""
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  # The chroot's mounts live only in the private namespaces of the runs; never cross into another
  # file system all the same.
  if grep -qF " $tmp/" /proc/mounts; then
    echo "package-check: $tmp still has mounts; left in place" >&2
  else
    rm -rf --one-file-system "$tmp"
  fi
}
trap cleanup EXIT
cp "$deb" "$tmp/kestrel.deb"
deb=$tmp/kestrel.deb
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)

step "dependencies"
echo "Depends: $depends"
for needed in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libepoxy0 libopenal1 'libbullet3\.[0-9]+' \
              fonts-dejavu-core libgl1 libegl1 libstdc\\+\\+6 libc6; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done
# Each dependency is an installed Debian package here, at a version that satisfies it.
IFS=',' read -ra deps <<<"$depends"
for d in "${deps[@]}"; do
  d=$(xargs <<<"$d")
  name=${d%% *}
  have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || fail "$name is not a package of this system"
  if [[ "$d" =~ \((\>=|\<=|\>\>|\<\<|=)\ (.*)\) ]]; then
    op=${BASH_REMATCH[1]}
    case $op in '>=') op=ge ;; '<=') op=le ;; '>>') op=gt ;; '<<') op=lt ;; '=') op=eq ;; esac
    dpkg --compare-versions "$have" "$op" "${BASH_REMATCH[2]}" || fail "$name $have does not satisfy '$d'"
  fi
done
echo "every dependency is satisfied by this system's packages"

step "contents"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$tmp/contents"
for f in /usr/bin/kestrel /usr/share/kestrel/assets/buildlist.json /usr/share/kestrel/assets/scenes/level1.json \
         /usr/share/applications/kestrel.desktop /usr/share/icons/hicolor/256x256/apps/kestrel.png \
         /usr/share/icons/hicolor/48x48/apps/kestrel.png; do
  grep -qx "$f" "$tmp/contents" || fail "the package lacks $f"
done
if grep -v -e '^/usr/bin/' -e '^/usr/share/kestrel/' -e '^/usr/share/applications/' -e '^/usr/share/icons/' \
        -e '^/usr/$' -e '^/usr/share/$' "$tmp/contents" | grep -q .; then
  fail "files outside the usual places: $(grep -v -e '^/usr/bin/' -e '^/usr/share/' "$tmp/contents" | head -3)"
fi
echo "$(grep -vc '/$' "$tmp/contents") files: the program, $(grep -c '^/usr/share/kestrel/assets/.*[^/]$' "$tmp/contents") assets, the desktop entry, $(grep -c '^/usr/share/icons/.*png$' "$tmp/contents") icon sizes"

step "installing into a fresh root"
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
# The root's own database is empty, so its dependencies are taken as checked above.
if dpkg --root="$root" --force-depends --force-not-root -i "$deb" >"$tmp/dpkg.log" 2>&1; then
  dpkg --root="$root" -s kestrel | grep -E '^(Status|Version):'
else
  echo "dpkg --root did not work here ($(tail -1 "$tmp/dpkg.log")); unpacking with dpkg -x"
  dpkg -x "$deb" "$root"
fi
kestrel=$root/usr/bin/kestrel
[ -x "$kestrel" ] || fail "no $kestrel after installing"
if ldd "$kestrel" | grep -q "not found"; then fail "libraries missing: $(ldd "$kestrel" | grep 'not found')"; fi

step "desktop entry"
desktop=$root/usr/share/applications/kestrel.desktop
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refused $desktop"
else
  # The essentials of the format: the group header first, the keys an application entry needs, a
  # program that is in the package, an icon name that the package's icons provide, lists ending in ';'.
  [ "$(head -1 "$desktop")" = "[Desktop Entry]" ] || fail "the desktop entry does not start with [Desktop Entry]"
  key() { sed -n "s/^$1=//p" "$desktop"; }
  [ "$(key Type)" = Application ] || fail "Type is not Application"
  for k in Name Exec Icon Categories; do [ -n "$(key "$k")" ] || fail "the desktop entry has no $k"; done
  [ -x "$root/usr/bin/$(key Exec | cut -d' ' -f1)" ] || fail "Exec names no program of the package"
  ls "$root"/usr/share/icons/hicolor/*/apps/"$(key Icon)".png >/dev/null 2>&1 || fail "no icon named $(key Icon)"
  for k in Categories Keywords; do [[ "$(key "$k")" == *\; ]] || fail "$k does not end with ';'"; done
  if grep -Ev '^(\[Desktop Entry\]|[A-Za-z0-9-]+(\[[^]]+\])?=.*|#.*|)$' "$desktop" | grep -q .; then
    fail "lines that are neither keys nor comments in the desktop entry"
  fi
  echo "desktop-file-validate is not installed: checked the entry's keys, program and icon"
fi

step "running the installed game"
home=$tmp/home
elsewhere=$tmp/elsewhere
mkdir -p "$home" "$elsewhere"
# Only what a desktop session would have: no KESTREL_ASSETS_DIR, KESTREL_DATA_DIR or XDG_DATA_HOME.
clean_env=(env -i PATH=/usr/bin:/bin HOME="$home" SDL_AUDIODRIVER=dummy)
hidden="no"
isolate=()
if unshare --mount true 2>/dev/null; then
  # A private mount namespace with an empty folder over the source tree (and the build in it).
  isolate=(unshare --mount -- sh -c 'mount -t tmpfs -o size=1m,mode=0755 none "$0" && cd "$1" && shift && exec "$@"' \
           "$repo" "$elsewhere")
  hidden="yes"
fi
trace=()
if command -v strace >/dev/null; then
  trace=(strace -f -qq -e trace=%file -A -o "$tmp/trace")
fi
run() { (cd "$elsewhere" && "${isolate[@]}" "${trace[@]}" "${clean_env[@]}" "$@"); }

out=$(run "$kestrel" --version) || fail "kestrel --version exited with $?"
echo "\$ kestrel --version: $out"
[ "$out" = "kestrel $version" ] || fail "--version printed '$out', the package is $version"

set +e
out=$(run "$kestrel" --headless --scene LEVEL1 --autopilot 2>&1)
code=$?
set -e
echo "$out" | sed 's/^/  /'
[ $code -eq 0 ] || fail "the autopilot exited with $code"
grep -q "LevelComplete loaded" <<<"$out" || fail "level 1 was not won"
prefs=$home/.local/share/kestrel/prefs.json
grep -q TotalScores "$prefs" 2>/dev/null || fail "no saved score in $prefs"
echo "saved progress: ${prefs#"$tmp"/} holds the banked score"

echo "source tree hidden by a private mount: $hidden"
if [ ${#trace[@]} -gt 0 ]; then
  if grep -F -e "\"$repo/" -e "\"$repo\"" "$tmp/trace" | grep -q .; then
    grep -F -e "\"$repo/" -e "\"$repo\"" "$tmp/trace" | head -5 >&2
    fail "the installed game looked into the source tree"
  fi
  grep -q "\"$root/usr/share/kestrel/assets/buildlist.json\"" "$tmp/trace" ||
    fail "the trace shows no read of the installed build list"
  echo "strace: $(grep -c "\"$root/usr/share/kestrel/assets/" "$tmp/trace") opens of installed assets, none of $repo"
else
  echo "strace is not installed: file accesses not traced"
fi

step "a clean system: a chroot of the package's dependencies and nothing else"
if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2>/dev/null; then
  echo "skipped: making the chroot needs root and a private mount namespace"
else
  # The packages that a clean Debian 12 would install with kestrel: its Depends and theirs, each
  # taken from this machine's installed packages (alternatives and virtual packages resolved to the
  # installed one). Nothing is downloaded.
  declare -A installed=() provider=() requires=() seen=()
  while IFS=';' read -r pkg status provides deps; do
    [ "$status" = "ii " ] || continue
    installed[$pkg]=1
    requires[$pkg]=$deps
    IFS=, read -ra virtuals <<<"$provides"
    for v in "${virtuals[@]}"; do v=${v# }; v=${v%% *}; [ -n "$v" ] && provider[$v]=${provider[$v]:-$pkg}; done
  done < <(dpkg-query -W -f='${Package};${db:Status-Abbrev};${Provides};${Pre-Depends},${Depends}\n')
  closure=()
  add_depends() {
    local alt a name chosen
    IFS=, read -ra alts <<<"$1"
    for alt in "${alts[@]}"; do
      [ -n "${alt// /}" ] || continue
      chosen=""
      IFS='|' read -ra choices <<<"$alt"
      for a in "${choices[@]}"; do
        a=${a#"${a%%[! ]*}"}; name=${a%% *}; name=${name%%:*}
        if [ -n "${installed[$name]:-}" ]; then chosen=$name; break; fi
        if [ -n "${provider[$name]:-}" ]; then chosen=${provider[$name]}; break; fi
      done
      [ -n "$chosen" ] || fail "no installed package satisfies '$alt'"
      if [ -z "${seen[$chosen]:-}" ]; then seen[$chosen]=1; closure+=("$chosen"); fi
    done
  }
  add_depends "$depends"
  for ((i = 0; i < ${#closure[@]}; i++)); do add_depends "${requires[${closure[$i]}]}"; done
  chroot=$tmp/chroot
  mkdir -p "$chroot"/usr/{bin,lib,lib64,sbin} "$chroot"/{proc,dev,tmp/.X11-unix,home/player} "$chroot"/var/lib/dpkg/{info,updates}
  for d in bin lib lib64 sbin; do ln -s "usr/$d" "$chroot/$d"; done # merged /usr, as Debian 12 has it
  # Their files, copied (directories of merged /usr resolved), and their records in the chroot's own
  # package database, so that dpkg checks the package's Depends against them.
  declare -A realdir=()
  dpkg-query -L "${closure[@]}" | sort -u | while read -r f; do
    if [ -L "$f" ] || [ -f "$f" ]; then
      d=${f%/*}
      [ -n "$d" ] || continue # /bin, /lib...: the merged-/usr links made above
      [ -n "${realdir[$d]:-}" ] || realdir[$d]=$(readlink -f "$d")
      echo "${realdir[$d]#/}/${f##*/}"
    fi
  done | sort -u | tar -C / -cf - --no-recursion -T - 2>/dev/null | tar -C "$chroot" -xf -
  for p in "${closure[@]}"; do dpkg-query -s "$p"; echo; done >"$chroot/var/lib/dpkg/status"
  echo "${#closure[@]} packages, $(du -sm "$chroot" | cut -f1) MB"
  dpkg --root="$chroot" -i "$deb" >"$tmp/dpkg-chroot.log" 2>&1 ||
    fail "dpkg refused to install into the chroot: $(tail -3 "$tmp/dpkg-chroot.log")"
  echo "dpkg installed the package with its dependencies checked against the chroot's database"
  ldconfig -r "$chroot"

  display=""
  if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x720x24 3>"$tmp/display" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
    [ -s "$tmp/display" ] && display=:$(cat "$tmp/display")
  fi
  # The chroot sees its own files, /proc and /dev, and (for the window) the X server's socket.
  in_chroot_run() { # ENV=VALUE... -- program args...
    local envs=()
    while [ "$1" != "--" ]; do envs+=("$1"); shift; done
    shift
    unshare --mount -- sh -c 'c=$0; mount -t proc proc "$c/proc" && mount --rbind /dev "$c/dev" &&
      { [ ! -d /tmp/.X11-unix ] || mount --bind /tmp/.X11-unix "$c/tmp/.X11-unix"; } && exec "$@"' \
      "$chroot" env -i HOME=/home/player "${envs[@]}" /usr/sbin/chroot "$chroot" "$@"
  }
  out=$(in_chroot_run -- /usr/bin/kestrel --version) || fail "kestrel --version failed in the chroot"
  [ "$out" = "kestrel $version" ] || fail "--version printed '$out' in the chroot"
  echo "\$ kestrel --version: $out"
  set +e
  out=$(in_chroot_run -- /usr/bin/kestrel --headless --scene LEVEL1 --autopilot 2>&1)
  code=$?
  set -e
  [ $code -eq 0 ] && grep -q "LevelComplete loaded" <<<"$out" || fail "level 1 was not won in the chroot: $out"
  echo "\$ kestrel --headless --scene LEVEL1 --autopilot: $(tail -1 <<<"$out") (exit 0)"
  if [ -n "$display" ]; then
    # A window: GL through the packaged dependencies' Mesa, the menu's text in the DejaVu fonts.
    set +e
    out=$(in_chroot_run DISPLAY="$display" ALSOFT_DRIVERS=null -- /usr/bin/kestrel --scene Menu --frames 120 2>&1)
    code=$?
    set -e
    [ $code -eq 0 ] || fail "the menu in a window exited with $code in the chroot: $out"
    if grep -q '^\[error\]' <<<"$out"; then fail "errors in a window in the chroot: $(grep '^\[error\]' <<<"$out")"; fi
    echo "a window on Xvfb in the chroot: 120 frames of the menu, no errors ($(grep -o 'Renderer: .*' <<<"$out"))"
  else
    echo "Xvfb is not installed: no window tried in the chroot"
  fi
fi
echo "package-check: OK ($debname)"
