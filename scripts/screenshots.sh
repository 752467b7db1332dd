#!/usr/bin/env bash
# Draws the Record tab idle, recording and paused, and the Notes tab (library, selection, tag sheet,
# trash, empty) and the feedback bubble with its sheets, in the light and the dark theme, under Xvfb into
# docs/screenshots/record_<state>_<theme>.png, notes_<state>_<theme>.png and feedback_<state>_<theme>.png.
# Usage: scripts/screenshots.sh [width height]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
cmake --build "${BUILD_DIR:-build}" --target record_tab_screenshots notes_tab_screenshots feedback_screenshots
BUILD_DIR="${BUILD_DIR:-build}"
OUT="docs/screenshots"
mkdir -p "$OUT"
# A private HOME so nothing of the caller's keychain or settings shows in the pictures.
export HOME="$(mktemp -d /tmp/norvel-shots.XXXXXX)"
trap 'rm -rf "$HOME"' EXIT
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" \
  "$BUILD_DIR/tools/screenshots/record_tab_screenshots" "$OUT" "${1:-430}" "${2:-932}"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" \
  "$BUILD_DIR/tools/screenshots/notes_tab_screenshots" "$OUT" "${1:-430}" "${2:-932}"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" \
  "$BUILD_DIR/tools/screenshots/feedback_screenshots" "$OUT" "${1:-430}" "${2:-932}"
ls -1 "$OUT"/record_*.png "$OUT"/notes_*.png "$OUT"/feedback_*.png
