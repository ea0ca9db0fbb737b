#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quorvantel needs.
# Idempotent and non-interactive; run as root (or through sudo).
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake pkg-config ccache git clang libclang-rt-14-dev clang-format-19
  # JUCE and what its modules link on Debian
  juce-modules-source libasound2-dev libcurl4-gnutls-dev libflac-dev libvorbis-dev libogg-dev
  libfreetype-dev libfontconfig1-dev libgl-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev
  libxcursor-dev libxcomposite-dev libjpeg-dev libpng-dev zlib1g-dev
  # the web view and the capture layer
  libgtk-3-dev libwebkit2gtk-4.0-dev libpulse-dev
  # audio at run time: the sound server, its tools and ALSA's route to it
  pulseaudio pulseaudio-utils libasound2-plugins alsa-utils
  # the other sound server the capture is tested on (installs beside PulseAudio)
  pipewire pipewire-pulse wireplumber dbus dbus-x11
  # embedded typefaces
  fonts-inter fonts-roboto-unhinted fonts-urw-base35
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb x11-utils imagemagick sox python3
  xdg-utils
  libxtst-dev
  # the drop target of the drag-out tests
  python3-gi gir1.2-gtk-3.0
  # the private session bus of the file manager tests, and chattr for an undeletable file
  dbus e2fsprogs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
