#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests and the format check need, and
# only those that are missing, so that a second run does nothing. Works as root (CI) or
# through sudo.
set -euo pipefail

packages=(
  build-essential  # g++ 12, make
  cmake            # 3.25
  ninja-build
  pkg-config
  qt6-base-dev     # the desktop program (Widgets); brings the offscreen platform plugin
  libgtest-dev     # GoogleTest
  googletest       # GoogleMock sources and the CMake package files
  libbenchmark-dev # Google Benchmark
  libcli11-dev     # the batch runner's options (header only)
  libpng-dev       # PNG pictures of the batch runner
  clang-format-14  # the format check of scripts/test.sh
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: every package is present"
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
echo "install-deps: installing ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
