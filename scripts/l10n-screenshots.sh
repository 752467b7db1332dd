#!/usr/bin/env bash
# Draws the onboarding, the tour, the Record tab and the theme, language and auto-stop sheets in the
# given UI languages and themes, under Xvfb, for checking translations by eye.
# Usage: scripts/l10n-screenshots.sh [out folder] [languages] [themes] [width height]
#   e.g. scripts/l10n-screenshots.sh /tmp/shots "ja ar hi th de" "light dark" 1100 780
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
OUT="${1:-$BUILD_DIR/screenshots/l10n}"
LANGS="${2:-ja ar hi th de}"
THEMES="${3:-light dark}"
cmake --build "$BUILD_DIR" --target l10n_screenshots -j "${JOBS:-3}"
mkdir -p "$OUT"
# A private HOME so nothing of the caller's keychain or settings shows in the pictures.
export HOME="$(mktemp -d /tmp/norvel-shots.XXXXXX)"
trap 'rm -rf "$HOME"' EXIT
for lang in $LANGS; do
  for theme in $THEMES; do
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 2000x1400x24" \
      "$BUILD_DIR/tools/screenshots/l10n_screenshots" "$OUT" "$lang" "$theme" "${4:-1100}" "${5:-780}"
  done
done
ls -1 "$OUT"/*.png | wc -l
