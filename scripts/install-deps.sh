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
  libsuitesparse-dev # CHOLMOD: the frequency-domain solver's ordering; UMFPACK: its reference LU
  libopenblas-dev    # its CBLAS for the factorisation's large blocks (one thread per job)
  clang-format-14  # the format check of scripts/test.sh
  clang-14           # the sanitizer build of scripts/sanitize.sh asan, with clang's float checks
  libclang-rt-14-dev # clang's sanitizer runtimes (AddressSanitizer, UndefinedBehaviorSanitizer)
  llvm-14            # llvm-symbolizer: file and line in every sanitizer report
  locales          # a German locale for the test that numbers ignore the user's locale
  appstream        # appstreamcli: the install test validates the AppStream metainfo
  help2man         # zozava-batch.1, the man page made from the batch runner's own help
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi

# Numbers in dialogs and files must read "0.05" on a German desktop too; the test that shows
# it needs a locale whose decimal point is a comma.
add_german_locale() {
  if command -v localedef >/dev/null && ! locale -a 2>/dev/null | grep -qi '^de_DE'; then
    "${sudo[@]}" localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 || true
  fi
}

if ((${#missing[@]} == 0)); then
  echo "install-deps: every package is present"
  add_german_locale
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
add_german_locale
