#!/usr/bin/env bash
# The identity emulator for the cloud tests comes with the npm package below (pure JavaScript, runs on
# Node.js 18 and 20), installed into third_party/firebase/. The document store emulator is a Debian
# package of the Cloud SDK; where apt knows it, it is installed too. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/../.."

PACKAGE="firebase-tools"
VERSION="13.35.1"
DEST="third_party/firebase"
BIN="$DEST/node_modules/.bin/firebase"

SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"

# The store emulator runs on Java 17 or later.
if ! command -v java >/dev/null 2>&1; then
  $SUDO apt-get update -q || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends openjdk-17-jre-headless || true
fi
if ! dpkg-query -W -f='${Status}' google-cloud-cli-firestore-emulator 2>/dev/null | grep -q "install ok installed"; then
  if apt-cache show google-cloud-cli-firestore-emulator >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends \
      google-cloud-cli-firestore-emulator || true
  fi
fi

installed_version() {
  [ -f "$DEST/node_modules/$PACKAGE/package.json" ] || return 0
  sed -n 's/^[[:space:]]*"version"[[:space:]]*:[[:space:]]*"\([^"]*\)".*/\1/p' "$DEST/node_modules/$PACKAGE/package.json" | head -n 1
}

if [ "$(installed_version)" = "$VERSION" ] && [ -x "$BIN" ]; then
  exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends npm
fi

rm -rf "$DEST"
mkdir -p "$DEST"
npm install --prefix "$DEST" --omit=optional --no-audit --no-fund --no-save --loglevel=error "$PACKAGE@$VERSION"

if [ ! -x "$BIN" ]; then
  echo "firebase.sh: $PACKAGE@$VERSION did not install its command" >&2
  exit 1
fi
