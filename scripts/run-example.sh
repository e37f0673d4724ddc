#!/usr/bin/env bash
# The main command: installs what is missing, builds the batch runner and sweeps the bundled
# closed box with the bundled woofer, printing the 40-row response table. The table also goes
# to out/example.csv, the response chart to out/example-chart.png and the last field picture
# to out/example-field.png. Installing and building talk on stderr, so stdout is the table.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
bash scripts/build.sh --target zozava-batch >&2
mkdir -p out
build/cli/zozava-batch sweep \
  --enclosure examples/closed_box.bmp \
  --driver examples/woofer.driver \
  --csv out/example.csv \
  --chart out/example-chart.png \
  --field out/example-field.png \
  "$@"
