#!/usr/bin/env bash
# Installs what building, running and testing Norvel needs on Debian 12. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-qpa-plugins libqt6multimedia6 qml6-module-qtmultimedia
  qcoro-qt6-dev qtkeychain-qt6-dev libicu-dev libquazip1-qt6-dev zlib1g-dev
  libavcodec-dev libavformat-dev libswresample-dev libavutil-dev ffmpeg
  dbus dbus-x11 gnome-keyring libsecret-tools
  pulseaudio pulseaudio-utils espeak-ng sox libsox-fmt-all
  # Playback of WAV and M4A recordings through Qt's GStreamer back end.
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-pulseaudio
  # Fonts for every UI language's script; Qt loads libthai to find line breaks in Thai text.
  xvfb xauth fonts-noto-core fonts-noto-cjk libthai0 poppler-utils
  # The rating faces of the feedback sheet.
  fonts-noto-color-emoji
  # Export tests read the DOCX and PDF files back with real tools.
  libreoffice-writer-nogui libxml2-utils unzip
  # scripts/fuzz.sh builds with clang and links its libFuzzer and sanitizer runtimes.
  clang libclang-rt-dev
  # The format_check test.
  clang-format
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Further set-up steps (whisper.cpp sources) live in scripts/setup.d/ so each part keeps its own.
for step in scripts/setup.d/*.sh; do
  [ -e "$step" ] && bash "$step"
done
exit 0
