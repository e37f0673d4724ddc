#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers, one mode a command:
#   asan  clang-14 with AddressSanitizer, UndefinedBehaviorSanitizer and clang's float checks
#         (a float converted to an integer that cannot hold it, a float division by zero),
#         in build-asan/;
#   tsan  g++ with ThreadSanitizer, in build-tsan/.
# Any report stops the program, so the test that made it fails. The long accuracy tests run
# on reduced cases under the sanitizers and say so in their output (see tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
jobs=${JOBS:-$(nproc)}

case "${1:-}" in
  asan)
    dir=build-asan
    cc=clang-14
    cxx=clang++-14
    flags="address,undefined,float-cast-overflow,float-divide-by-zero"
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
    ;;
  tsan)
    dir=build-tsan
    cc=gcc
    cxx=g++
    flags="thread"
    export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp}
    ;;
  *)
    echo "usage: scripts/sanitize.sh asan|tsan" >&2
    exit 2
    ;;
esac

bash scripts/install-deps.sh
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOZAVA_BUILD_TESTS=ON \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DZOZAVA_SANITIZE="$flags"
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
