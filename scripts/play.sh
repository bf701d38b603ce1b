#!/usr/bin/env bash
# Installs what the game needs, builds it, and starts it. Arguments go to the game
# (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja >/dev/null
cmake --build build/release --target kestrel -j "$(nproc)"
exec build/release/kestrel "$@"
