#!/bin/sh
# Screenshots of the city's districts, the offroad chapter and three parking layouts at 1280x720, played by the
# desktop game: sh scripts/take-screenshots.sh [TAXI [OUTDIR]] (defaults: the release build's taxi and docs/). Without
# a DISPLAY it makes a virtual one with xvfb-run; the sound goes to the dummy driver.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
taxi=${1:-$root/build/release/app/taxi/taxi}
out=${2:-$root/docs}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export SDL_AUDIODRIVER=dummy
# A display of its own unless one is given (a test running under xvfb-run already has one).
if [ -n "${DISPLAY:-}" ]; then
  shown() { "$@"; }
else
  shown() { xvfb-run -a -s "-screen 0 1280x720x24" "$@"; }
fi

# play NAME MODE LEVEL: runs the script $work/NAME.txt on a fresh install at that mode and level.
play() {
  shown "$taxi" --data "$work/data_$1" --scene GamePlay --size 1280x720 --pref CurrentMode="$2" \
    --pref CurrentLevel="$3" --pref IsFirstTimeUser=1 --script "$work/$1.txt" >"$work/$1.log" 2>&1 ||
    { cat "$work/$1.log" >&2; exit 1; }
}

{
  echo "until hub event=LevelHasSet within 30"
  echo "press StartingCutScene.SkipCutScene"
  echo "wait 1.5"
  for view in downtown residential harbour park stadium ring; do
    echo "warp taxi Chapters/World_city/Viewpoints/$view"
    echo "wait 4"
    echo "screenshot $out/city_$view.png"
  done
} >"$work/city.txt"
play city 0 1

{
  echo "until hub event=LevelHasSet within 30"
  echo "press StartingCutScene.SkipCutScene"
  echo "wait 2"
  echo "screenshot $out/offroad_start.png"
  echo "warp taxi pickup"
  echo "wait 2.5"
  echo "screenshot $out/offroad_pickup.png"
} >"$work/offroad.txt"
play offroad 3 1

for level in 1 6 10; do
  # From the spawn, then stood in the bay among what surrounds it, before its fill runs full.
  {
    echo "wait 3"
    echo "screenshot $out/parking_level_$level.png"
    echo "warp taxi bay"
    echo "wait 0.6"
    echo "screenshot $out/parking_bay_$level.png"
  } >"$work/parking_$level.txt"
  play "parking_$level" 1 "$level"
done
