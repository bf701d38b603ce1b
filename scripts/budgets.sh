#!/usr/bin/env bash
# Measures the game's budgets on this machine with a release build (build/budgets) and prints them
# as a table with their bounds (medians of RUNS runs, default 5); exits 1 when one is over its bound.
# Timings are wall time, so other work on the machine slows them: the processor time beside them is
# what the game itself spent.
#   - resident memory in a level (the peak, each of the ten levels): headless while the autopilot
#     flies the level to its end, and in a window under Xvfb over 120 frames on the runway;
#   - process start to the first presented frame, headless and in a window under Xvfb, with the
#     build's first scene and straight into each level (--scene LEVELn, in a window);
#   - a level scene's load (each of the ten, in a fresh process);
#   - the kestrel binary and assets/ together.
#   scripts/budgets.sh [RUNS]        (KESTREL_BUILD=DIR: another release build folder; JOBS=N)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${KESTREL_BUILD:-build/budgets}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target kestrel -j "${JOBS:-$(nproc)}" >/dev/null
game=$build/kestrel
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null KESTREL_LOG_LEVEL=error
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
window() { xvfb-run -a -s "-screen 0 1280x720x24" "$@"; }

# The number after a "bench:" line's words, and the processor time in its brackets.
figure() { sed -n "s/^bench: $1 \([0-9.]*\).*/\1/p" | head -1; }
cpu() { sed -n "s/^bench: $1 .*(\([0-9.]*\) ms of CPU).*/\1/p" | head -1; }
median() { sort -g | awk '{v[NR]=$1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
worst() { sort -g | tail -1; }

loadavg_before=$(cut -d' ' -f1-3 /proc/loadavg)
declare -A load load_cpu rss_headless rss_window first_level first_level_cpu
first_headless=() first_window=() first_headless_cpu=() first_window_cpu=()
for ((r = 1; r <= runs; ++r)); do
  echo "run $r of $runs" >&2
  out=$("$game" --headless --bench --frames 1 --data-dir "$data")
  first_headless+=("$(figure "first frame presented" <<<"$out")")
  first_headless_cpu+=("$(cpu "first frame presented" <<<"$out")")
  out=$(window "$game" --bench --frames 1 --data-dir "$data")
  first_window+=("$(figure "first frame presented" <<<"$out")")
  first_window_cpu+=("$(cpu "first frame presented" <<<"$out")")
  for n in 1 2 3 4 5 6 7 8 9 10; do
    out=$("$game" --headless --bench --scene "LEVEL$n" --frames 1 --data-dir "$data")
    load[$n]+=" $(figure "scene loaded in" <<<"$out")"
    load_cpu[$n]+=" $(cpu "scene loaded in" <<<"$out")"
    out=$("$game" --headless --bench --autopilot --scene "LEVEL$n" --data-dir "$data" || true)
    rss_headless[$n]+=" $(sed -n 's/.*MB at the end, \([0-9.]*\) MB at the peak.*/\1/p' <<<"$out")"
    out=$(window "$game" --bench --scene "LEVEL$n" --frames 120 --frame-dt 1/60 --data-dir "$data")
    rss_window[$n]+=" $(sed -n 's/.*MB at the end, \([0-9.]*\) MB at the peak.*/\1/p' <<<"$out")"
    first_level[$n]+=" $(figure "first frame presented" <<<"$out")"
    first_level_cpu[$n]+=" $(cpu "first frame presented" <<<"$out")"
  done
done

per_level() { # name of an associative array -> "level median" lines
  local -n a=$1
  for n in 1 2 3 4 5 6 7 8 9 10; do echo "$n $(tr ' ' '\n' <<<"${a[$n]}" | grep . | median)"; done
}
status=0
row() { # label, value, bound, unit[, processor time]
  local ok=yes
  if ! awk -v v="$2" -v b="$3" 'BEGIN {exit !(v < b)}'; then ok=NO; status=1; fi
  printf '| %-58s | %9s %-2s | %6s %-2s | %-3s | %9s |\n' "$1" "$2" "$4" "$3" "$4" "$ok" "${5:+$5 ms}"
}

echo
echo "Budgets on $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB;"
echo "load average $loadavg_before before the runs, $(cut -d' ' -f1-3 /proc/loadavg) after (other work on the machine"
echo "slows the timings); medians of $runs runs; a level's figure is the worst of the ten levels' medians."
echo
printf '| %-58s | %12s | %9s | %-3s | %9s |\n' "budget" "measured" "bound" "ok" "CPU time"
printf '|%s|%s|%s|%s|%s|\n' "------------------------------------------------------------" "--------------" "-----------" "-----" \
  "-----------"
peak=$(per_level rss_headless | awk '{print $2}' | worst)
row "resident memory in a level, headless (autopilot flying)" "$peak" 200 MB
peak=$(per_level rss_window | awk '{print $2}' | worst)
row "resident memory in a level, window under Xvfb" "$peak" 200 MB
row "process start to the first presented frame, headless" "$(printf '%s\n' "${first_headless[@]}" | median)" 300 ms \
  "$(printf '%s\n' "${first_headless_cpu[@]}" | median)"
row "process start to the first presented frame, window (Xvfb)" "$(printf '%s\n' "${first_window[@]}" | median)" 300 ms \
  "$(printf '%s\n' "${first_window_cpu[@]}" | median)"
row "first presented frame, window (Xvfb), into a level (worst)" \
  "$(per_level first_level | awk '{print $2}' | worst)" 300 ms "$(per_level first_level_cpu | awk '{print $2}' | worst)"
row "level scene load (slowest level's median)" "$(per_level load | awk '{print $2}' | worst)" 100 ms \
  "$(per_level load_cpu | awk '{print $2}' | worst)"
size=$(( $(stat -c %s "$game") + $(du -sb assets | cut -f1) ))
row "kestrel binary and assets/" "$(awk -v s="$size" 'BEGIN {printf "%.1f", s / 1048576}')" 50 MB
echo
echo "Per level (medians): level, load ms (CPU ms), resident MB headless, resident MB in a window, first"
echo "presented frame in a window ms"
paste <(per_level load) <(per_level load_cpu | cut -d' ' -f2) <(per_level rss_headless | cut -d' ' -f2) \
  <(per_level rss_window | cut -d' ' -f2) <(per_level first_level | cut -d' ' -f2) |
  awk '{printf "  LEVEL%-2s  %6.1f ms (%5.1f)  %6.1f MB  %6.1f MB  %6.1f ms\n", $1, $2, $3, $4, $5, $6}'
exit $status
