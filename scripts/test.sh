#!/usr/bin/env bash
# The test command: installs what is missing, builds everything with the tests, runs them
# (the GUI tests on Qt's offscreen platform, no display needed) and checks the formatting.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
jobs=${JOBS:-$(nproc)}

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOZAVA_BUILD_TESTS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

bash scripts/check-format.sh
