#!/usr/bin/env bash
# Takes the whole picture set a reviewer looks at, at each size: every front-end page (with the level
# and plane pages' further strip pages and the loading page) and the three-dimensional menu's pages;
# the overlays (pause page sliding in and at rest, photo page, help card, house ad, sound toggle);
# levels 1, 4, 7 and 10 at their start and in flight in every view (cockpit, orbit, tower, fly-by);
# and the explosion and the splash in every view.
#   scripts/shots.sh OUTDIR [SIZE ...]     (sizes WIDTHxHEIGHT, default 1280x720 1920x1080)
# Pages and overlays are drawn into a real window under Xvfb (each run on a server of its own, by
# xvfb-run -a); the levels and effects offscreen, which gives the same pixels. Uses
# the release build in build/release (KESTREL_BUILD_DIR=DIR: another); JOBS=N runs N of the picture
# takers at once (default 6). Pictures go to
# OUTDIR/WIDTHxHEIGHT/{pages,overlays,levels,effects}/; the list of them is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
out=$1
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1280x720 1920x1080)
build=${KESTREL_BUILD_DIR:-build/release}
cmake --build "$build" --target menu-shots overlay-shots kestrel-level-shots kestrel-effect-shots -j "${JOBS:-4}" >/dev/null
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null KESTREL_LOG_LEVEL=error

for s in "${sizes[@]}"; do
    w=${s%x*} h=${s#*x}
    if ! [[ $w =~ ^[0-9]+$ && $h =~ ^[0-9]+$ ]]; then
        echo "shots.sh: a size is WIDTHxHEIGHT, for example 1920x1080 (not \"$s\")" >&2
        exit 2
    fi
done

# Every picture-taking run is a job of its own (levels and effects one per level, each in its own
# data folder), JOBS at a time (default 6).
jobs=$(mktemp)
for s in "${sizes[@]}"; do
    w=${s%x*} h=${s#*x} dir=$out/$s
    mkdir -p "$dir"/{pages,overlays,levels,effects}
    # Each window on an X server of its own: a game whose window is not in front pauses itself.
    x="xvfb-run -a -s '-screen 0 ${s}x24' env SDL_VIDEODRIVER=x11"
    echo "$x $build/tools/menu-shots/menu-shots $dir/pages --window --size $s" >>"$jobs"
    echo "$x $build/tools/overlay-shots/overlay-shots $dir/overlays --window --size $s" >>"$jobs"
    for n in 1 4 7 10; do
        mkdir -p "$dir/levels/$n" "$dir/effects/$n"
        echo "$build/tools/level-shots/kestrel-level-shots $dir/levels/$n $n --width $w --height $h" >>"$jobs"
        echo "$build/tools/effect-shots/kestrel-effect-shots $dir/effects/$n $n --width $w --height $h" >>"$jobs"
    done
done
failed=0
# shellcheck disable=SC2016
xargs -d '\n' -P "${JOBS:-6}" -I{} sh -c '{} >/dev/null || { echo "shots.sh: failed: {}" >&2; exit 1; }' <"$jobs" || failed=1
rm -f "$jobs"
for s in "${sizes[@]}"; do
    for kind in levels effects; do
        for n in 1 4 7 10; do
            d=$out/$s/$kind/$n
            [ -d "$d" ] && find "$d" -maxdepth 1 -name '*.png' -exec mv {} "$out/$s/$kind/" \; && rm -rf "$d"
        done
    done
done
find "$out" -name '*.png' | sort
exit $failed
