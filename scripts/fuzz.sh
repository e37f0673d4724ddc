#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ in build-fuzz/ (clang-14, sanitizers) and runs each
# for the given seconds (default 60) on a copy of its seed corpus, so the committed corpus
# never grows. Prints each harness's executions and coverage; exits 1 when any finds a crash,
# a leak, a time-out or runaway memory, with the path of the input that did it (kept in
# build-fuzz/, never in the repo). FUZZ_JOBS harnesses run at once (default: the cores).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "usage: scripts/fuzz.sh [seconds]" >&2
  exit 2
fi
jobs=${JOBS:-$(nproc)}
parallel=${FUZZ_JOBS:-$(nproc)}

bash scripts/install-deps.sh
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOZAVA_BUILD_FUZZ=ON -DZOZAVA_BUILD_DESKTOP=OFF -DZOZAVA_BUILD_TESTS=OFF
cmake --build build-fuzz -j "$jobs" --target fuzzers

# Harness and its longest input: a few small drawings' worth of BMP, a driver file and some
# bytes after it, a text driver file with comments, a whole datasheet as --driver-ts, a
# handful of --set lines, the number bytes and a field's text, a results table of a few
# lines, an accurate request's texts, a results table of a dozen lines or so and the view's
# operations after it, a material file of a few sections.
harnesses=(bmp:4096 driver_file:64 driver_text:1024 driver_ts:512 set_assignments:1024
  number_text:256 response_csv:2048 accurate_request:512 results_plot:4096
  material_file:2048)

root=$PWD
runs=build-fuzz/fuzz-runs
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

run_one() {
  local name=$1 max_len=$2 dir=$runs/$1
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp fuzz/corpus/"$name"/* "$dir/corpus/"
  local dict=()
  if [[ -f fuzz/$name.dict ]]; then dict=(-dict="$root/fuzz/$name.dict"); fi
  local status=0
  (cd "$dir" && "$root/build-fuzz/fuzz/${name}_fuzzer" "${dict[@]}" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=artifacts/ corpus >fuzz.log 2>&1) || status=$?
  echo "$status" >"$dir/status"
}

pids=()
for entry in "${harnesses[@]}"; do
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
  run_one "${entry%%:*}" "${entry##*:}" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

failed=0
for entry in "${harnesses[@]}"; do
  name=${entry%%:*}
  dir=$runs/$name
  log=$dir/fuzz.log
  status=$(cat "$dir/status" 2>/dev/null || echo 1)
  units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  final=$(grep -E '^#[0-9]+[[:space:]]+(DONE|NEW|REDUCE|pulse|INITED)' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$final")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$final")
  corp=$(sed -n 's/.* corp: \([0-9]*\)\/\([0-9]*[a-zA-Z]*\).*/\1 inputs (\2)/p' <<<"$final")
  printf 'fuzz: %-16s executions %s (%s/s), cov %s, ft %s, corpus %s, exit %s\n' \
    "$name" "${units:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$status"
  mapfile -t found < <(find "$dir/artifacts" -type f)
  if ((status != 0 || ${#found[@]} > 0)); then
    failed=1
    echo "fuzz: $name FAILED; log: $log" >&2
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -5 >&2 || true
    for f in "${found[@]}"; do
      echo "fuzz:   input: $root/$f (again: build-fuzz/fuzz/${name}_fuzzer $root/$f)" >&2
    done
  fi
done
exit "$failed"
