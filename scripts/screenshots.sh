#!/usr/bin/env bash
# Draws every screen's pictures in the light and the dark theme under Xvfb into docs/screenshots/: the Record tab
# (every state, at 1024x700 and at the default window size; a control out of view fails the run), the Notes tab,
# the note detail screen, the admin notice banner and the notifications screen, the feedback bubble and sheets,
# and the More tab. Usage: scripts/screenshots.sh [width height] (the size of every picture but the Record tab's)
# NORVEL_SHOT_LANGUAGE=de (or another UI language code) draws the Notes and More tabs in that language.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
TOOLS=(record_tab_screenshots notes_tab_screenshots note_detail_screenshots notice_screenshots feedback_screenshots
  more_tab_screenshots settings_screenshots save_notice_screenshots)
cmake --build "$BUILD_DIR" --target "${TOOLS[@]}"
OUT="docs/screenshots"
mkdir -p "$OUT"
# A private HOME so nothing of the caller's keychain or settings shows in the pictures.
export HOME="$(mktemp -d /tmp/norvel-shots.XXXXXX)"
trap 'rm -rf "$HOME"' EXIT
for t in "${TOOLS[@]}"; do
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" "$BUILD_DIR/tools/screenshots/$t" "$OUT" "${1:-430}" "${2:-932}"
done
ls -1 "$OUT"/*.png
