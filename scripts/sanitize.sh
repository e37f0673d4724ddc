#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers: `asan` (AddressSanitizer with
# UndefinedBehaviorSanitizer, in build-asan/) or `tsan` (ThreadSanitizer, in build-tsan/).
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
jobs=${JOBS:-$(nproc)}

case "${1:-}" in
  asan)
    dir=build-asan
    flags="address,undefined"
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
    ;;
  tsan)
    dir=build-tsan
    flags="thread"
    export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
    ;;
  *)
    echo "usage: scripts/sanitize.sh asan|tsan" >&2
    exit 2
    ;;
esac

bash scripts/install-deps.sh
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOZAVA_BUILD_TESTS=ON \
  -DZOZAVA_SANITIZE="$flags"
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
