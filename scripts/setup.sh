#!/bin/sh
# Installs the Debian packages the build needs, only those that are missing (sudo only when not root).
set -eu

# clang's sanitizer run-time libraries are only a recommendation of clang, which --no-install-recommends skips.
PACKAGES="cmake ninja-build g++ pkg-config libsqlite3-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format libbullet-dev libsndfile1-dev libtinygltf-dev
  libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  libsdl2-dev libepoxy-dev libstb-dev xvfb xauth libgl1-mesa-dri fonts-dejavu-core fonts-roboto-unhinted librsvg2-bin
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  echo "Installing:$missing"
  if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
