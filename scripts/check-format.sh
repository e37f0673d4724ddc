#!/usr/bin/env bash
# Fails when a C++ source differs from what the repo's .clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
command -v "$format" >/dev/null || format=clang-format
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find app bench cli core platform tests tools -name '*.cpp' -o -name '*.h' 2>/dev/null)
fi
"$format" --dry-run --Werror "${files[@]}"
echo "check-format: ${#files[@]} files formatted"
