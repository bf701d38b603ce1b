#!/usr/bin/env bash
# Flies every level with every aeroplane on the autopilot, headless, and prints a table of the game
# time of each run (or why it failed). Exits non-zero when any run fails.
#   ./scripts/autopilot-matrix.sh                 # the whole matrix, ten levels by five planes
#   ./scripts/autopilot-matrix.sh "1 10" "1 2 3"  # some levels by some planes
# KESTREL_BUILD_DIR picks the build (default build); the runs go side by side on all cores
# (KESTREL_JOBS to change that).
set -euo pipefail
cd "$(dirname "$0")/.."
levels=${1:-"1 2 3 4 5 6 7 8 9 10"}
planes=${2:-"1 2 3 4 5"}
build=${KESTREL_BUILD_DIR:-build}
jobs=${KESTREL_JOBS:-$(nproc)}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" kestrel >/dev/null

# Result screens the level can end on; empty stand-ins where the build does not ship them yet.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
assets=$PWD/assets
for s in LevelComplete LevelFail Gamewins; do
  if [ ! -f "assets/scenes/$s.json" ]; then
    assets=$work/assets
    mkdir -p "$assets/scenes"
    for e in assets/*; do [ "$(basename "$e")" != scenes ] && ln -s "$PWD/$e" "$assets/"; done
    for f in assets/scenes/*; do ln -s "$PWD/$f" "$assets/scenes/"; done
    for r in LevelComplete LevelFail Gamewins; do
      [ -e "$assets/scenes/$r.json" ] || echo '{"objects": []}' > "$assets/scenes/$r.json"
    done
    echo "(result screens not in assets/scenes yet: empty stand-ins used)"
    break
  fi
done

# Each run writes its output to its own file; the table is printed once all have finished.
export KESTREL_ASSETS_DIR=$assets
run() {
  if "$1/kestrel" --headless --autopilot --scene "LEVEL$3" --plane "$4" --frame-dt 1/60 >"$2/$3-$4.out" 2>&1; then
    echo ok >"$2/$3-$4.status"
  else
    echo fail >"$2/$3-$4.status"
  fi
}
export -f run
for l in $levels; do for p in $planes; do echo "$l $p"; done; done |
  xargs -P "$jobs" -n 2 bash -c 'run "$0" "$1" "$2" "$3"' "$build" "$work"

failed=0
printf '%-8s' "level"; for p in $planes; do printf '%14s' "plane $p"; done; echo
for l in $levels; do
  printf '%-8s' "$l"
  for p in $planes; do
    if [ "$(cat "$work/$l-$p.status")" = ok ]; then
      t=$(sed -n 's/.* loaded at \([0-9.]*\) s of game time.*/\1/p' "$work/$l-$p.out" | tail -1)
      printf '%14s' "${t} s"
    else
      failed=1
      printf '%14s' "FAIL"
    fi
  done
  echo
done
for l in $levels; do
  for p in $planes; do
    if [ "$(cat "$work/$l-$p.status")" != ok ]; then
      grep -h FAILED "$work/$l-$p.out" | sed "s/^/    level $l plane $p: /" >&2 || echo "    level $l plane $p: no result" >&2
    fi
  done
done
exit $failed
