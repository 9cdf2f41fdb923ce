#!/bin/sh
# Builds the game for the browser into build/web/ (index.html, taxi-web.js, taxi-web.wasm, taxi-web.data: the packed
# content) with Debian's emscripten. Bullet, SQLite and libsndfile are built once from Debian's source packages into
# build/web-deps/ and kept there; the game's own objects are kept in build/web-obj/, so a second run only relinks
# what changed. Exits 3 with one line saying why when emscripten is not installed (scripts/setup.sh installs it).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
deps="$root/build/web-deps"
prefix="$deps/prefix"
out="$root/build/web"

if ! command -v emcc > /dev/null 2>&1 || ! command -v emcmake > /dev/null 2>&1; then
  echo "build-web: emscripten is not installed (sh scripts/setup.sh installs it)" >&2
  exit 3
fi
# Debian's emscripten runs its JavaScript tools on the system node, which finds Debian's modules only through this.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

mkdir -p "$deps/src" "$prefix/include" "$prefix/lib"

# $1: source package name. Prints the unpacked source folder, fetching it first when it is not there yet.
Source() {
  found=$(find "$deps/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1)
  if [ -z "$found" ]; then
    echo "build-web: fetching Debian's source of $1" >&2
    if ! (cd "$deps/src" && apt-get source -qq "$1" > "$deps/src/$1.log" 2>&1); then
      echo "build-web: apt-get source $1 failed (see $deps/src/$1.log; sh scripts/setup.sh adds source entries)" >&2
      exit 1
    fi
    found=$(find "$deps/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1)
  fi
  echo "$found"
}

# Bullet, single precision as Debian's own build: the physics then rounds as the native game's does.
if [ ! -f "$prefix/lib/libBulletDynamics.a" ]; then
  src=$(Source bullet)
  echo "build-web: building Bullet from $src" >&2
  emcmake cmake -S "$src" -B "$deps/build/bullet" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUSE_DOUBLE_PRECISION=OFF \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=OFF > "$deps/bullet.log"
  cmake --build "$deps/build/bullet" -j "$jobs" --target BulletDynamics BulletCollision LinearMath >> "$deps/bullet.log"
  mkdir -p "$prefix/include/bullet"
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
  for lib in BulletDynamics BulletCollision LinearMath; do
    cp "$(find "$deps/build/bullet" -name "lib$lib.a" | head -n 1)" "$prefix/lib/"
  done
fi

# SQLite's one-file source, made by its own build from the source package.
if [ ! -f "$prefix/lib/libsqlite3.a" ]; then
  src=$(Source sqlite3)
  echo "build-web: building SQLite from $src" >&2
  rm -rf "$deps/build/sqlite3"
  mkdir -p "$deps/build/sqlite3"
  (cd "$deps/build/sqlite3" && "$src/configure" > ../sqlite3.log 2>&1 && make sqlite3.c >> ../sqlite3.log 2>&1)
  emcc -O2 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -c "$deps/build/sqlite3/sqlite3.c" \
    -o "$deps/build/sqlite3/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$deps/build/sqlite3/sqlite3.o"
  cp "$deps/build/sqlite3/sqlite3.h" "$prefix/include/"
fi

# libsndfile for the WAV content, without the codec libraries the content does not use.
if [ ! -f "$prefix/lib/libsndfile.a" ]; then
  src=$(Source libsndfile)
  echo "build-web: building libsndfile from $src" >&2
  emcmake cmake -S "$src" -B "$deps/build/sndfile" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF \
    -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF -DCMAKE_INSTALL_PREFIX="$prefix" > "$deps/sndfile.log"
  cmake --build "$deps/build/sndfile" -j "$jobs" --target sndfile >> "$deps/sndfile.log"
  cp "$deps/build/sndfile/libsndfile.a" "$prefix/lib/"
  cp "$src/include/sndfile.h" "$src/include/sndfile.hh" "$prefix/include/"
fi

# Header-only libraries, copied so that no host header is on the web build's include path: nlohmann's JSON,
# tinygltf, and stb's image reader and writer and font rasteriser; the last two compiled once here, as Debian's
# shared libraries are.
if [ ! -f "$prefix/lib/libtinygltf.a" ] || [ ! -f "$prefix/lib/libstb.a" ]; then
  echo "build-web: building tinygltf and stb" >&2
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp /usr/include/tiny_gltf.h /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h \
    /usr/include/stb/stb_truetype.h "$prefix/include/"
  mkdir -p "$deps/build/header-libs"
  printf '#define TINYGLTF_IMPLEMENTATION\n#include <tiny_gltf.h>\n' > "$deps/build/header-libs/tiny_gltf.cc"
  printf '#define STB_IMAGE_IMPLEMENTATION\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb_image.h>\n#include <stb_image_write.h>\n#include <stb_truetype.h>\n' \
    > "$deps/build/header-libs/stb.c"
  em++ -std=c++20 -O2 -fexceptions -I"$prefix/include" -c "$deps/build/header-libs/tiny_gltf.cc" \
    -o "$deps/build/header-libs/tiny_gltf.o"
  emcc -O2 -I"$prefix/include" -c "$deps/build/header-libs/stb.c" -o "$deps/build/header-libs/stb.o"
  rm -f "$prefix/lib/libtinygltf.a" "$prefix/lib/libstb.a"
  emar rcs "$prefix/lib/libtinygltf.a" "$deps/build/header-libs/tiny_gltf.o"
  emar rcs "$prefix/lib/libstb.a" "$deps/build/header-libs/stb.o"
fi

echo "build-web: building the game" >&2
start=$(date +%s)
emcmake cmake -S . -B build/web-obj -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAXI_WEB_PREFIX="$prefix" \
  -DTAXI_BUILD_TESTS=OFF -DTAXI_BUILD_BENCH=OFF -DTAXI_BUILD_DESKTOP=OFF > build/web-obj.log
cmake --build build/web-obj -j "$jobs" --target taxi-web

mkdir -p "$out"
for f in taxi-web.js taxi-web.wasm taxi-web.data; do cp "build/web-obj/app/taxi-web/$f" "$out/"; done
cp app/taxi-web/index.html "$out/"
echo "build-web: built $out in $(($(date +%s) - start)) s" >&2
