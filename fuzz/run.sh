#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + AddressSanitizer + UndefinedBehaviorSanitizer) in a
# build folder of their own and runs each for a fixed time from the committed seed corpus.
#   fuzz/run.sh [seconds per target, default 60] [target ...]
# Prints, per target: executions, executions per second, time, and crashes / leaks / timeouts.
# Inputs that fail are kept under build-fuzz/artifacts/<target>/; turn each into a regression case.
# FUZZ_KEEP_GOING=1 goes on after a failing input (libFuzzer's fork mode) and prints each distinct
# failure once, so that one known fault does not hide the others.
set -euo pipefail
cd "$(dirname "$0")/.."
SECS=${1:-60}
[ $# -gt 0 ] && shift
if [ $# -gt 0 ]; then TARGETS=("$@"); else TARGETS=(dialect like); fi

# Fuzzing is off in the normal build; the compiler and its fuzzer runtime are needed only here.
need=()
command -v clang++ >/dev/null || need+=(clang)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
scripts/install-deps.sh

B=build-fuzz
cmake -S . -B $B -G Ninja -DQUELVAR_FUZZ=ON -DQUELVAR_BUILD_TESTS=OFF -DQUELVAR_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
ninja -C $B -j2 $(printf 'fuzz_%s ' "${TARGETS[@]}")

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
summary=()
for t in "${TARGETS[@]}"; do
  work=$B/corpus/$t art=$B/artifacts/$t
  mkdir -p "$work" "$art"
  rm -f "$art"/crash-* "$art"/leak-* "$art"/timeout-* "$art"/oom-*
  log=$B/fuzz_$t.log
  extra=()
  [ "${FUZZ_KEEP_GOING:-0}" = 1 ] && extra=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  set +e
  "$B/fuzz/fuzz_$t" "$work" "fuzz/corpus/$t" -max_total_time="$SECS" -timeout=1 -max_len=2048 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$art/" "${extra[@]}" >"$log" 2>&1
  rc=$?
  set -e
  if [ "${FUZZ_KEEP_GOING:-0}" = 1 ]; then
    # Fork mode prints no final stats: take the last progress line.
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    execs=$(echo "$last" | sed -n 's/^#\([0-9]*\):.*/\1/p')
    rate=$(echo "$last" | sed -n 's/.*exec\/s \([0-9]*\).*/\1/p')
    for f in "$art"/*; do
      [ -e "$f" ] || continue
      "$B/fuzz/fuzz_$t" "$f" 2>&1 | grep -E "oracle|mismatch|ERROR: AddressSanitizer|runtime error" | head -1 | cut -c1-72 || true
    done | sort | uniq -c || true
  fi
  if [ "${FUZZ_KEEP_GOING:-0}" != 1 ]; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  fi
  crashes=$(find "$art" -name 'crash-*' | wc -l)
  leaks=$(find "$art" -name 'leak-*' | wc -l)
  timeouts=$(find "$art" -name 'timeout-*' | wc -l)
  ooms=$(find "$art" -name 'oom-*' | wc -l)
  line="fuzz_$t: ${execs:-?} executions, ${rate:-?} exec/s, ${SECS} s, crashes $crashes, leaks $leaks, timeouts $timeouts, out-of-memory $ooms (exit $rc)"
  summary+=("$line")
  if [ "$rc" -ne 0 ] || [ $((crashes + leaks + timeouts + ooms)) -ne 0 ]; then
    status=1
    grep -E "ERROR|oracle|mismatch|SUMMARY" "$log" | head -20 || true
  fi
done
printf '%s\n' "${summary[@]}"
exit $status
