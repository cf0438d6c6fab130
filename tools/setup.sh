#!/usr/bin/env bash
# Installs the Debian packages the project needs (idempotent, non-interactive).
# Runs apt-get only for packages that are missing, so a ready machine pays nothing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config clang libclang-rt-14-dev clang-format-14
  juce-modules-source
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libfreeimage-dev libassimp-dev libbullet-dev libglew-dev libeigen3-dev libglm-dev
  libtinyobjloader-dev libsnappy-dev libsquish-dev libtiff-dev liboscpack-dev libglu1-mesa-dev
  libx11-dev libxrandr-dev libxext-dev libxinerama-dev libxcursor-dev
  libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev
  libgl1-mesa-dri libgl-dev xvfb xauth libasound2-dev fonts-liberation2
  libgtest-dev libgmock-dev libbenchmark-dev glslang-tools glslang-dev ffmpeg libxtst-dev x11-utils xdotool
  assimp-testmodels
  libxss-dev rapidjson-dev nlohmann-json3-dev python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
