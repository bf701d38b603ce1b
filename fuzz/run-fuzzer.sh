#!/usr/bin/env bash
# run-fuzzer.sh FUZZER SEEDS WORK [libFuzzer options...]
# Runs FUZZER over the seed corpus SEEDS, keeping what it finds (new inputs, crash files) in WORK.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3
shift 3
mkdir -p "$work/corpus" "$work/artifacts"
# Scenes and prefabs need room: deep nesting, many objects and prefab expansion only show in inputs
# far beyond libFuzzer's default of the largest seed (about 4 KB here).
limits=()
case "$(basename "$fuzzer")" in
  fuzz_scene) limits=(-max_len=65536) ;;
esac
exec "$fuzzer" "$work/corpus" "$seeds" -artifact_prefix="$work/artifacts/" -print_final_stats=1 "${limits[@]}" "$@"
