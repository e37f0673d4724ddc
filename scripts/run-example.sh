#!/usr/bin/env bash
# The main command: installs what is missing, builds the batch runner and sweeps the bundled
# closed box with the bundled woofer, printing the response table. The table also goes to
# out/example.csv; the built-in sweep also writes the response chart out/example-chart.png and
# the last field picture out/example-field.png. Every argument goes to `zozava-batch sweep`,
# e.g. `bash scripts/run-example.sh --accurate` (the accuracy mode, which draws no chart and no
# field picture: it writes out/example.csv only, plus whatever the arguments ask for).
# Installing and building talk on stderr, so stdout is the table.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
bash scripts/build.sh --target zozava-batch >&2
mkdir -p out
pictures=(--chart out/example-chart.png --field out/example-field.png)
for arg in "$@"; do
  if [[ $arg == --accurate ]]; then pictures=(); fi
done
build/cli/zozava-batch sweep \
  --enclosure examples/closed_box.bmp \
  --driver examples/woofer.driver \
  --csv out/example.csv \
  "${pictures[@]}" \
  "$@"
