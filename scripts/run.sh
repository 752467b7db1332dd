#!/usr/bin/env bash
# Installs what is missing, builds, and starts Norvel (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Only the program and what it loads; the tests are built by the test script.
bash scripts/build.sh norvel
BUILD_DIR="${BUILD_DIR:-build}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$BUILD_DIR/src/host/norvel" "$@"
fi
exec "$BUILD_DIR/src/host/norvel" "$@"
