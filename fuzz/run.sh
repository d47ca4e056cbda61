#!/usr/bin/env bash
# Builds the fuzz targets and runs them side by side for FUZZ_SECONDS each, every one from its
# seed corpus, then prints how many inputs each ran. Exits non-zero when a target found a fault;
# the input that shows it is kept in $BUILD_FUZZ/findings/<target>/ and replays with
# `$BUILD_FUZZ/<target> <file>`.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_FUZZ:-build-fuzz}
seconds=${FUZZ_SECONDS:-50}
# Each target with the longest input worth trying: beyond it the target reads no more bytes.
targets=(fuzz_matrix:1024 fuzz_number_text:33 fuzz_shell_word:512)

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ] || ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "make fuzz needs clang 14 with libFuzzer: apt-get install clang-14 libclang-rt-14-dev" >&2
  exit 2
fi

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

pids=()
for entry in "${targets[@]}"; do
  target=${entry%:*}
  corpus=$build/corpus/$target
  mkdir -p "$corpus" "$build/findings/$target"
  # The grown corpus lives in the build tree; the committed seeds only start it.
  cp fuzz/corpus/"$target"/* "$corpus"/
  "$build/$target" -max_total_time="$seconds" -max_len="${entry#*:}" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target/" "$corpus" >"$build/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]%:*}
  log=$build/$target.log
  if wait "${pids[$i]}"; then
    verdict="nothing found"
  else
    verdict="FOUND A FAULT: see $log and $build/findings/$target/"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  printf '%-18s %10s executions in %ss, %s\n' "$target" "${runs:-?}" "$seconds" "$verdict"
done
exit $status
