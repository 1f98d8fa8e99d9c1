#!/usr/bin/env bash
# Provisioning the converter, as every conversion run does it: the archive written into the run
# folder, unpacked by the unzip engine, deleted. Prints the median processor and wall time of one
# provisioning (goal: under 0.1 s of processor time) and the bytes a run copies into its folder.
#
#   bench/provision/run.sh [ROUNDS]     (default 10)
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --build build --target provision_bench >/dev/null
TEMP=$(mktemp -d) build/bench/provision_bench "${1:-10}"
