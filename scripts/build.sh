#!/usr/bin/env bash
# Configures and builds the project in build/ (Release, Ninja). Extra arguments are passed
# to `cmake --build`, e.g. `--target zozava-batch`. JOBS sets the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" "$@"
