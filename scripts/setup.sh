#!/bin/sh
# Installs the Debian packages the build needs, only those that are missing (sudo only when not root).
set -eu

# clang's sanitizer run-time libraries are only a recommendation of clang, which --no-install-recommends skips.
PACKAGES="cmake ninja-build g++ pkg-config libsqlite3-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format libbullet-dev libsndfile1-dev libtinygltf-dev
  libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  libsdl2-dev libepoxy-dev libstb-dev xvfb xauth libgl1-mesa-dri fonts-dejavu-core fonts-roboto-unhinted librsvg2-bin
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  emscripten chromium dpkg-dev python3"

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

# The web build compiles Bullet and SQLite from Debian's source packages (emscripten's ports download at build time,
# which these machines cannot): a source entry mirroring each of the machine's own binary entries for its release.
WEB_SOURCES=/etc/apt/sources.list.d/taxi-web-src.sources
AddSourceEntries() {
  if [ -f "$WEB_SOURCES" ] || grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 1
  fi
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  entries=$(
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk -v code="$codename" '
        function flush() {
          if (isdeb && hascode && para != "") { sub(/^Types:[^\n]*/, "Types: deb-src", para); printf "%s\n\n", para }
          para = ""; isdeb = 0; hascode = 0
        }
        /^[ \t]*$/ { flush(); next }
        { para = para (para == "" ? "" : "\n") $0 }
        /^Types:/ && $0 ~ /(^|[ \t])deb([ \t]|$)/ { isdeb = 1 }
        /^Suites:/ && index($0, code) { hascode = 1 }
        END { flush() }' "$f"
    done
    if [ -f /etc/apt/sources.list ]; then
      awk -v code="$codename" '$1 == "deb" && index($0, code) { $1 = "deb-src"; print }' /etc/apt/sources.list
    fi
  )
  [ -n "$entries" ] || return 1
  echo "Adding source entries for the web build's libraries: $WEB_SOURCES"
  printf '%s\n' "$entries" | $SUDO tee "$WEB_SOURCES" > /dev/null
}

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

sources_added=0
if AddSourceEntries; then sources_added=1; fi

if [ "$sources_added" -eq 1 ] && [ -z "$missing" ]; then
  $SUDO apt-get update -qq
fi
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
