#!/usr/bin/env bash
# The main command: installs what is missing, builds the batch runner and sweeps the bundled
# closed box with the bundled woofer, printing the 40-row response table. The table also goes
# to out/example.csv and the response chart (with its axis labels) to out/example-chart.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh --target zozava-batch
mkdir -p out
build/cli/zozava-batch sweep \
  --enclosure examples/closed_box.bmp \
  --driver examples/woofer.driver \
  --csv out/example.csv \
  --chart out/example-chart.png --labels \
  --field out/example-field.png \
  "$@"
