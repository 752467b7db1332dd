#!/usr/bin/env bash
# Draws the Record tab (idle, recording, paused), the Notes tab (library, selection, tag sheet, trash,
# empty) and the note detail screen (processed note, translated note with tabs and search, editor,
# player), in the light and the dark theme, under Xvfb into docs/screenshots/record_*, notes_* and
# note_detail_*.png. Usage: scripts/screenshots.sh [width height]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
TOOLS=(record_tab_screenshots notes_tab_screenshots note_detail_screenshots)
cmake --build "$BUILD_DIR" --target "${TOOLS[@]}"
OUT="docs/screenshots"
mkdir -p "$OUT"
# A private HOME so nothing of the caller's keychain or settings shows in the pictures.
export HOME="$(mktemp -d /tmp/norvel-shots.XXXXXX)"
trap 'rm -rf "$HOME"' EXIT
for tool in "${TOOLS[@]}"; do
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" \
    "$BUILD_DIR/tools/screenshots/$tool" "$OUT" "${1:-430}" "${2:-932}"
done
ls -1 "$OUT"/record_*.png "$OUT"/notes_*.png "$OUT"/note_detail_*.png
