#!/usr/bin/env bash
# Long fuzzing runs: builds the fuzz targets (clang, ASan+UBSan) and runs each for SECONDS (default
# 600). Finds are kept in build/fuzz/fuzz/work-<target>/{corpus,artifacts}; copy a crash input into
# fuzz/corpus/<target>/ once it is fixed, as a regression case.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     TARGET: scene prefs input cmdline
# KESTREL_BUILD_JOBS limits the build's parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${1:-600}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(scene prefs input cmdline); fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKESTREL_SANITIZE=address,undefined -DKESTREL_FUZZ=ON -DKESTREL_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "${KESTREL_BUILD_JOBS:-$(nproc)}" --target $(printf 'fuzz_%s ' "${targets[@]}")
status=0
for t in "${targets[@]}"; do
  echo "== fuzz_$t for ${seconds}s =="
  SDL_AUDIODRIVER=dummy KESTREL_LOG_LEVEL=none fuzz/run-fuzzer.sh "build/fuzz/fuzz/fuzz_$t" \
    "fuzz/corpus/$t" "build/fuzz/fuzz/work-$t" -max_total_time="$seconds" -timeout=10 || status=1
done
exit $status
