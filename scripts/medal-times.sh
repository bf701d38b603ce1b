#!/usr/bin/env bash
# Writes the medal table (assets/data/autopilot-times.json) from the whole autopilot matrix: the level
# clock of the autopilot for every level and plane. Run it whenever an aeroplane, a level or the
# autopilot changes; the test script checks that the table still matches the runs it flies.
set -euo pipefail
cd "$(dirname "$0")/.."
KESTREL_MEDAL_TABLE_OUT=assets/data/autopilot-times.json scripts/autopilot-matrix.sh
echo "wrote assets/data/autopilot-times.json"
