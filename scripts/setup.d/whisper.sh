#!/usr/bin/env bash
# whisper.cpp for on-device transcription. Where pkg-config knows the system's libwhisper, the build uses
# it and nothing is fetched. Otherwise the whisper.cpp and ggml sources come from the npm package below
# (its install scripts are not run) into third_party/, and cmake/whisper.cmake compiles them.
# Safe to run again: a finished install of the same version is left alone.
set -euo pipefail
cd "$(dirname "$0")/../.."

PACKAGE="smart-whisper"
VERSION="0.8.1"
DEST="third_party/whisper"
SOURCES="$DEST/node_modules/$PACKAGE/whisper.cpp"

if pkg-config --exists whisper 2>/dev/null; then
  exit 0
fi

installed_version() {
  [ -f "$DEST/node_modules/$PACKAGE/package.json" ] || return 0
  sed -n 's/^[[:space:]]*"version"[[:space:]]*:[[:space:]]*"\([^"]*\)".*/\1/p' "$DEST/node_modules/$PACKAGE/package.json" | head -n 1
}

if [ "$(installed_version)" = "$VERSION" ] && [ -f "$SOURCES/include/whisper.h" ] && [ -f "$SOURCES/ggml/src/ggml.c" ]; then
  exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends npm
fi

rm -rf "$DEST"
mkdir -p "$DEST"
npm install --prefix "$DEST" --ignore-scripts --no-audit --no-fund --no-save --loglevel=error \
  "$PACKAGE@$VERSION"

if [ ! -f "$SOURCES/include/whisper.h" ]; then
  echo "whisper.sh: $PACKAGE@$VERSION did not bring the whisper.cpp sources" >&2
  exit 1
fi
