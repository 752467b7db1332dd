#!/usr/bin/env bash
# Builds the fuzz targets under fuzz/ with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each for the given number of seconds (default 600), one after another or,
# with FUZZ_PARALLEL=n, n at a time.   fuzz.sh [seconds [target...]]
# New inputs collect in build-fuzz/corpus/<target>; an input that fails is saved as
# build-fuzz/findings/<target>-crash-... and can be replayed with: build-fuzz/fuzz/<target>_fuzz <file>
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-600}"
BUILD_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"
JOBS="${JOBS:-$(nproc)}"
LAUNCHER=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVEL_FUZZ=ON \
  "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target norvel_fuzz

# Scratch files (note files, WAV chunks) go to memory where it is available: the targets write and fsync
# on every run.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

mkdir -p "$BUILD_DIR/findings"
# Runs one target; its log goes to findings/<target>.log and its summary or failure to stdout at the end.
fuzz_one() {
  local name="$1" seeds="fuzz/corpus/$1/" corpus="$BUILD_DIR/corpus/$1" log="$BUILD_DIR/findings/$1.log"
  # FUZZ_FRESH=1 starts from the seeds alone, as on a clean tree.
  if [ "${FUZZ_FRESH:-0}" = 1 ]; then rm -rf "$corpus"; fi
  mkdir -p "$corpus"
  # The first folder takes the new inputs; the seeds in the tree stay as they are.
  if "$BUILD_DIR/fuzz/${name}_fuzz" "$corpus" "$seeds" -dict="fuzz/dict/$name.dict" \
      -max_total_time="$SECONDS_EACH" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$BUILD_DIR/findings/$name-" 2>"$log"; then
    echo "== $name: passed"
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|#[0-9]+.*DONE)' "$log" || true
  else
    echo "== $name: FAILED"
    tail -n 60 "$log"
    return 1
  fi
}

# FUZZ_PARALLEL=n runs n targets at a time (one core each); the default runs them one after another.
PARALLEL="${FUZZ_PARALLEL:-1}"
names=("${@:2}") # the targets named after the seconds, or all of them
if [ ${#names[@]} -eq 0 ]; then
  for seeds in fuzz/corpus/*/; do names+=("$(basename "$seeds")"); done
fi
echo "Fuzzing ${names[*]}: ${SECONDS_EACH} s each, $PARALLEL at a time"
failed=()
status_dir="$(mktemp -d)"
trap 'rm -rf "$status_dir"' EXIT
running=0
for name in "${names[@]}"; do
  if [ "$running" -ge "$PARALLEL" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  # Each target's output is printed whole once it ends, so parallel runs do not interleave.
  ( if fuzz_one "$name" >"$status_dir/$name.out" 2>&1; then :; else touch "$status_dir/$name.failed"; fi
    cat "$status_dir/$name.out" ) &
  running=$((running + 1))
done
wait
for name in "${names[@]}"; do
  if [ -e "$status_dir/$name.failed" ]; then failed+=("$name"); fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]} (inputs and logs in $BUILD_DIR/findings/)"
  exit 1
fi
echo "Fuzzing found no fault."
