#!/usr/bin/env bash
# Flies every level with every aeroplane on the autopilot, headless, and prints a table of the game
# time of each run (or why it failed). Exits non-zero when any run fails.
#   ./scripts/autopilot-matrix.sh                 # the whole matrix, ten levels by five planes
#   ./scripts/autopilot-matrix.sh "1 10" "1 2 3"  # some levels by some planes
set -euo pipefail
cd "$(dirname "$0")/.."
levels=${1:-"1 2 3 4 5 6 7 8 9 10"}
planes=${2:-"1 2 3 4 5"}
if [ ! -x build/kestrel ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C build kestrel >/dev/null

# Result screens the level can end on; empty stand-ins where the build does not ship them yet.
assets=assets
for s in LevelComplete LevelFail Gamewins; do
  if [ ! -f "assets/scenes/$s.json" ]; then
    assets=$(mktemp -d)
    trap 'rm -rf "$assets"' EXIT
    for e in assets/*; do [ "$(basename "$e")" != scenes ] && ln -s "$PWD/$e" "$assets/"; done
    mkdir "$assets/scenes"
    for f in assets/scenes/*; do ln -s "$PWD/$f" "$assets/scenes/"; done
    for r in LevelComplete LevelFail Gamewins; do
      [ -e "$assets/scenes/$r.json" ] || echo '{"objects": []}' > "$assets/scenes/$r.json"
    done
    echo "(result screens not in assets/scenes yet: empty stand-ins used)"
    break
  fi
done

failed=0
printf '%-8s' "level"; for p in $planes; do printf '%14s' "plane $p"; done; echo
for l in $levels; do
  printf '%-8s' "$l"
  for p in $planes; do
    if out=$(KESTREL_ASSETS_DIR=$assets ./build/kestrel --headless --autopilot --scene "LEVEL$l" --plane "$p" --frame-dt 0.0166667 2>&1); then
      t=$(echo "$out" | sed -n 's/.* loaded at \([0-9.]*\) s of game time.*/\1/p' | tail -1)
      printf '%14s' "${t} s"
    else
      failed=1
      printf '%14s' "FAIL"
      echo "$out" | grep FAILED | sed "s/^/    level $l plane $p: /" >&2
    fi
  done
  echo
done
exit $failed
