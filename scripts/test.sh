#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
# The benches and picture tools are not run here, but they must keep building with the code.
bash scripts/build.sh benches screenshot_tools
BUILD_DIR="${BUILD_DIR:-build}"
# The cloud tests skip themselves where the emulators cannot run; say which, once.
if ! absent="$(python3 tests/support/cloud_emulators.py check)"; then
  skipped="$(ctest --test-dir "$BUILD_DIR" -N -L cloud_emulators | sed -n 's/^ *Test *#[0-9]*: //p' \
             | grep -v '^cloud_emulators_' | tr '\n' ' ' || true)"
  echo "Cloud emulator tests will skip ($absent): $skipped"
fi
bash scripts/test-env.sh ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${TEST_JOBS:-$(nproc)}" "$@"
