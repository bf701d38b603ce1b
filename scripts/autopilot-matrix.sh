#!/usr/bin/env bash
# Flies every level with every aeroplane on the autopilot, headless, and prints a table of the game
# time of each run (or why it failed). Exits non-zero when any run fails.
#   ./scripts/autopilot-matrix.sh                 # the whole matrix, ten levels by five planes
#   ./scripts/autopilot-matrix.sh "1 10" "1 2 3"  # some levels by some planes
# KESTREL_BUILD_DIR picks the build (default build); the runs go side by side on all cores
# (KESTREL_JOBS to change that). Each run has a data folder of its own.
# KESTREL_MEDAL_CHECK=1 also compares each run's level clock with the medal table
# (assets/data/autopilot-times.json) and fails when one has drifted; scripts/medal-times.sh
# writes the table anew from the whole matrix.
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

# Each run writes its output to its own file; the table is printed once all have finished. Each has a
# data folder of its own: a game holds its folder for as long as it runs (a second one on the same
# folder ends at once), and the player's own progress stays out of it.
export KESTREL_ASSETS_DIR=$assets
run() {
  mkdir -p "$2/data-$3-$4"
  if "$1/kestrel" --headless --autopilot --scene "LEVEL$3" --plane "$4" --frame-dt 1/60 --data-dir "$2/data-$3-$4" \
    >"$2/$3-$4.out" 2>&1; then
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

# The level clock of every run, for the medal table.
clock() { sed -n 's/.* level clock \([0-9.]*\) s.*/\1/p' "$work/$1-$2.out" | tail -1; }
if [ -n "${KESTREL_MEDAL_TABLE_OUT:-}" ]; then
  {
    echo '{'
    echo ' "_comment": "Level clock of the autopilot per level (1-10) and plane (1-5), game seconds; written by scripts/medal-times.sh. Medals: gold within 0.95 of it, silver 1.15, bronze 1.5.",'
    echo ' "levels": {'
    first=1
    for l in $levels; do
      row=""
      for p in $planes; do row="$row${row:+, }$(clock "$l" "$p")"; done
      [ $first -eq 1 ] || echo ','
      first=0
      printf '  "%s": [%s]' "$l" "$row"
    done
    echo
    echo ' }'
    echo '}'
  } >"$KESTREL_MEDAL_TABLE_OUT"
fi
if [ "${KESTREL_MEDAL_CHECK:-}" = "1" ]; then
  table=assets/data/autopilot-times.json
  for l in $levels; do
    for p in $planes; do
      [ "$(cat "$work/$l-$p.status")" = ok ] || continue
      want=$(sed -n "s/^ *\"$l\": \[\(.*\)\].*/\1/p" "$table" | cut -d, -f"$p" | tr -d ' ')
      got=$(clock "$l" "$p")
      if [ -z "$want" ] || ! awk -v a="$got" -v b="$want" 'BEGIN { d = a - b; exit !(d < 0.05 && d > -0.05) }'; then
        echo "    level $l plane $p: level clock $got s, the medal table says ${want:-nothing}: run scripts/medal-times.sh" >&2
        failed=1
      fi
    done
  done
fi
exit $failed
