#!/usr/bin/env bash
# Builds the libFuzzer programs of fuzz/ with clang (in their own build folder) and runs each
# for a while.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
#
# Targets are the folder names under tests/fuzz/corpus/ (all when none is given). Each run starts
# from the seeds in tests/fuzz/corpus/<target>, which it never changes; what it learns is kept in
# <build>/corpus/<target> for the next run. A finding (crash, leak, time-out, out of memory)
# is saved as <build>/findings/<target>/<kind>-<hash> and listed at the end with the command
# that reproduces it; copy the input into tests/fuzz/corpus/<target>/ once the fault is fixed, so
# the regular tests (test_fuzz) replay it. Exit status 1 when anything was found.
#
# Environment: HALYX_FUZZ_BUILD_DIR (default <repo>/build-fuzz), HALYX_FUZZ_JOBS (build
# jobs, default all processors), HALYX_FUZZ_INPUT_TIMEOUT (seconds one input may take before
# it counts as a time-out, default 10).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALYX_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${HALYX_FUZZ_JOBS:-$(nproc)}"
input_timeout="${HALYX_FUZZ_INPUT_TIMEOUT:-10}"
seconds="${1:-60}"
[ $# -gt 0 ] && shift
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [seconds per target] [target ...]" >&2
  exit 2
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find "$root/tests/fuzz/corpus" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
fi
for target in "${targets[@]}"; do
  if [ ! -d "$root/tests/fuzz/corpus/$target" ]; then
    echo "unknown target: $target (see tests/fuzz/corpus/)" >&2
    exit 2
  fi
done

"$root/scripts/setup.sh"
"$root/scripts/setup.sh" "$root/scripts/packages-fuzz.txt"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DHALYX_FUZZ=ON \
  -DHALYX_BUILD_TESTS=OFF -DHALYX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target halyx_fuzzers -j "$jobs"

# Fuzz runs get their own throwaway home, as the tests do.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

findings=()
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  found="$build/findings/$target"
  log="$build/logs/$target.log"
  mkdir -p "$work" "$found" "$(dirname "$log")"
  rm -f "$found"/*
  echo "== fuzz_$target for ${seconds}s"
  status=0
  HOME="$scratch" XDG_DATA_HOME="$scratch/share" XDG_CONFIG_HOME="$scratch/config" QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$root/scripts/ubsan-suppressions.txt}" \
    "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout="$input_timeout" -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$found/" "$work" "$root/tests/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" | sed 's/^/   /' || true
  shopt -s nullglob
  artifacts=("$found"/*)
  shopt -u nullglob
  if [ $status -ne 0 ] && [ ${#artifacts[@]} -eq 0 ]; then
    findings+=("$target: fuzz_$target failed with status $status without an input (see $log)")
  fi
  for artifact in "${artifacts[@]}"; do
    kind="$(basename "$artifact")"
    kind="${kind%%-*}"
    findings+=("$target: $kind, input $artifact
     reproduce: $build/bin/fuzz_$target $artifact
     first bytes: $(head -c 160 "$artifact" | od -An -c | tr -s ' ' | tr -d '\n' | cut -c1-300)
     log: $log
$(grep -E '==halyx-fuzz==|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|terminate called|what\(\)|^SUMMARY' "$log" | head -8 | sed 's/^/     | /')")
  done
done

echo
if [ ${#findings[@]} -eq 0 ]; then
  echo "No crash, leak or time-out in ${#targets[@]} targets (${seconds}s each)."
  exit 0
fi
echo "Findings:"
for finding in "${findings[@]}"; do echo "- $finding"; done
exit 1
