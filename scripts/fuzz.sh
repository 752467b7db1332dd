#!/usr/bin/env bash
# Builds the fuzz targets under fuzz/ with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each for the given number of seconds (default 600), one after another.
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
failed=()
for seeds in fuzz/corpus/*/; do
  name="$(basename "$seeds")"
  corpus="$BUILD_DIR/corpus/$name"
  mkdir -p "$corpus"
  echo "== $name: ${SECONDS_EACH} s"
  # The first folder takes the new inputs; the seeds in the tree stay as they are.
  if ! "$BUILD_DIR/fuzz/${name}_fuzz" "$corpus" "$seeds" -dict="fuzz/dict/$name.dict" \
      -max_total_time="$SECONDS_EACH" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$BUILD_DIR/findings/$name-" 2>"$BUILD_DIR/findings/$name.log"; then
    failed+=("$name")
    tail -n 60 "$BUILD_DIR/findings/$name.log"
  else
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|#[0-9]+.*DONE)' "$BUILD_DIR/findings/$name.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]} (inputs and logs in $BUILD_DIR/findings/)"
  exit 1
fi
echo "Fuzzing found no fault."
