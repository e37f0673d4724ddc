#!/usr/bin/env bash
# Holds README.md against the help the batch runner prints: every long option of
# `zozava-batch --help`, `zozava-batch sweep --help` and `zozava-batch validate --help` (and of
# `zozava-batch fields --help` where that subcommand exists) appears in the README, and every
# `--option` the README writes, outside the lines about cmake and ctest, is one of them; and the
# same for the subcommands (`zozava-batch sweep`, `validate`, …).
#
#   readme_options_test.sh SOURCE_DIR ZOZAVA_BATCH
set -uo pipefail

readme=${1:?usage: readme_options_test.sh SOURCE_DIR ZOZAVA_BATCH}/README.md
batch=${2:?usage: readme_options_test.sh SOURCE_DIR ZOZAVA_BATCH}

options() { grep -Eo -- '--[a-z][a-z0-9]*(-[a-z0-9]+)*' | sort -u; }

help=$("$batch" --help) || { echo "zozava-batch --help failed" >&2; exit 1; }
for sub in sweep validate fields; do
  if text=$("$batch" "$sub" --help 2>/dev/null); then
    help+=$'\n'$text
  elif [[ $sub != fields ]]; then
    echo "zozava-batch $sub --help failed" >&2
    exit 1
  fi
done
known=$(options <<<"$help")
written=$(grep -Ev '(^|[^a-z])(cmake|ctest)[[:space:]]' "$readme" | options)
if [[ -z $known || -z $written ]]; then
  echo "readme_options_test: no options found (help or README empty)" >&2
  exit 1
fi

failed=0
while read -r option; do
  if ! grep -qx -- "$option" <<<"$written"; then
    echo "zozava-batch prints $option in its help, README.md never names it"
    failed=1
  fi
done <<<"$known"
while read -r option; do
  if ! grep -qx -- "$option" <<<"$known"; then
    echo "README.md names $option, zozava-batch's help has no such option:"
    grep -n -- "$option\b" "$readme" | head -3 | sed 's/^/    README.md:/'
    failed=1
  fi
done <<<"$written"
# The subcommands: those the help lists under "Subcommands:" against every `zozava-batch WORD`
# the README writes.
subcommands=$(awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^[^ ]/ { on = 0 }' \
  <<<"$("$batch" --help)" | sort -u)
used=$(grep -Eo 'zozava-batch [a-z]+' "$readme" | sed 's/^zozava-batch //' | sort -u)
while read -r sub; do
  if ! grep -qx -- "$sub" <<<"$used"; then
    echo "zozava-batch has the subcommand $sub, README.md never writes zozava-batch $sub"
    failed=1
  fi
done <<<"$subcommands"
while read -r sub; do
  if ! grep -qx -- "$sub" <<<"$subcommands"; then
    echo "README.md writes zozava-batch $sub, zozava-batch has no such subcommand"
    failed=1
  fi
done <<<"$used"
if ((failed == 0)); then
  echo "readme_options_test: the README and the help agree on $(wc -l <<<"$known") options"
fi
exit "$failed"
