#!/usr/bin/env bash
# Draws the note detail screen (processed note, translated note with tabs and search, editor, player)
# in both themes under Xvfb into docs/screenshots/note_detail_*.png.
# Usage: scripts/note-detail-screenshots.sh [width height]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target note_detail_screenshots
OUT="docs/screenshots"
mkdir -p "$OUT"
export HOME="$(mktemp -d /tmp/norvel-shots.XXXXXX)"
trap 'rm -rf "$HOME"' EXIT
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" \
  "$BUILD_DIR/tools/screenshots/note_detail_screenshots" "$OUT" "${1:-430}" "${2:-932}"
ls -1 "$OUT"/note_detail_*.png
