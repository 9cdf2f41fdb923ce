#!/bin/sh
# Screenshots of every screen at 1280x720 (or --size WxH): plays the screen walks of docs/screens/ (walks.txt
# lists them with their options) in the desktop game under Xvfb, each from a fresh data folder, and writes the PNGs
# into OUTDIR (default docs/screens/).
#   sh scripts/screenshots.sh [--build DIR] [--size WxH] [OUTDIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
size=1280x720
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    -*) echo "screenshots.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
out=${1:-"$root/docs/screens"}
taxi="$build/app/taxi/taxi"
[ -x "$taxi" ] || { echo "screenshots.sh: $taxi not built" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "screenshots.sh: xvfb-run not found (scripts/setup.sh installs it)" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$root"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

status=0
grep -v '^#' "$root/docs/screens/walks.txt" | grep -v '^[[:space:]]*$' | while read -r script options; do
  # The walk names its pictures; they are written into OUTDIR.
  sed "s|^screenshot |screenshot $out/|" "$root/docs/screens/$script" > "$work/$script"
  mkdir -p "$work/data-$script"
  echo "screenshots.sh: $script"
  # shellcheck disable=SC2086
  if ! SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 ${size}x24" "$taxi" --size "$size" --data "$work/data-$script" \
      --script "$work/$script" --max-seconds 240 $options > "$work/log-$script" 2>&1; then
    echo "screenshots.sh: $script failed:" >&2
    tail -20 "$work/log-$script" >&2
    exit 1
  fi
  # Every screen the walk names must have been written.
  for shot in $(sed -n 's/^screenshot //p' "$root/docs/screens/$script"); do
    if [ ! -s "$out/$shot" ]; then
      echo "screenshots.sh: $script did not write $shot" >&2
      exit 1
    fi
  done
done || status=1
exit $status
