#!/bin/sh
# Regenerates the test sounds of content/media/audio/ with sox (Debian package `sox`; Ogg needs `libsox-fmt-all`
# or `libsox-fmt-ogg`). Run from anywhere; the outputs are committed, so the build never needs sox.
#   beep_1s.wav     1.0 s, 440 Hz sine, mono, 22,050 Hz, 16-bit
#   voice_2_4s.wav  2.4 s, 220 Hz sine with a 4 Hz tremolo, mono, 16,000 Hz, 16-bit (a stand-in voice line)
#   chirp_half.ogg  0.5 s, 300 to 900 Hz sweep, stereo, 44,100 Hz, Ogg Vorbis
set -eu
cd "$(dirname "$0")/audio"
# -R: repeatable output (no random dither or seeds), so a rerun gives the same files.
sox -R -n -r 22050 -c 1 -b 16 beep_1s.wav synth 1.0 sine 440 vol 0.5
sox -R -n -r 16000 -c 1 -b 16 voice_2_4s.wav synth 2.4 sine 220 tremolo 4 60 vol 0.5
sox -R -n -r 44100 -c 2 chirp_half.ogg synth 0.5 sine 300-900 vol 0.5
for f in beep_1s.wav voice_2_4s.wav chirp_half.ogg; do
  printf '%s: ' "$f"
  soxi -D "$f"
done
