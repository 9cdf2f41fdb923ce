#!/bin/sh
# Regenerates the game's sounds of this folder with espeak-ng (voice lines) and sox (music, jingles, cues).
# Debian packages `espeak-ng` and `sox`. Run from anywhere; the outputs are committed, so the build never needs them.
# Every file: WAV, mono, 22,050 Hz, 16-bit. sox -R keeps reruns byte-identical (no random dither).
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# out INPUT OUTPUT [EFFECT...]: the input (or -n) written in the game's format.
out() {
  input=$1 output=$2
  shift 2
  sox -R "$input" -r 22050 -c 1 -b 16 "$output" "$@"
}

# A voice line: espeak-ng's own WAV, then resampled, levelled and padded with a little silence.
voice() {
  espeak-ng -v "$2" -s "$3" -p "$4" -w "$tmp/v.wav" "$5"
  out "$tmp/v.wav" "$1.wav" norm -3 pad 0.1 0.2
}

voice voice_passenger_call en-us+f3 150 60 "Hello Captain! Can you pick me from my location?"
voice voice_driver_call en-us+m3 155 40 "Yeah Sure! I'll be there as soon as possible."
voice voice_go_go_go en-us+m4 190 45 "Go! Go! Go!"
voice voice_catch_car en-us+m2 165 35 "Catch that car!"
voice voice_in_hurry en-us+f2 175 65 "Please hurry, I am late!"
voice voice_keep_quiet en-us+m1 120 30 "Keep quiet, and follow that car."

# One bar of a loop: a bass note, a chord pad and a hi-hat tick, `$2` seconds long.
bar() {
  name=$1 len=$2 bass=$3 c1=$4 c2=$5 c3=$6
  sox -R -n "$tmp/b.wav" synth "$len" sine "$bass" fade q 0.01 "$len" 0.05 vol 0.5
  sox -R -n "$tmp/p.wav" synth "$len" sine "$c1" sine "$c2" sine "$c3" remix 1-3 fade q 0.05 "$len" 0.1 vol 0.25
  sox -R -n "$tmp/h.wav" synth 0.03 noise vol 0.15 pad 0 "$(awk "BEGIN { printf \"%.3f\", $len / 2 - 0.03 }")"
  sox -R "$tmp/h.wav" "$tmp/h.wav" "$tmp/h2.wav"
  sox -R -m "$tmp/b.wav" "$tmp/p.wav" "$tmp/h2.wav" -r 22050 -c 1 -b 16 "$tmp/$name.wav" trim 0 "$len"
}

# music_normal: 16 s, an easy I-vi-IV-V in C at 1 s a beat pair.
bar n1 2 130.81 261.63 329.63 392.00
bar n2 2 110.00 220.00 261.63 329.63
bar n3 2 87.31 174.61 220.00 261.63
bar n4 2 98.00 196.00 246.94 293.66
sox -R "$tmp/n1.wav" "$tmp/n2.wav" "$tmp/n3.wav" "$tmp/n4.wav" "$tmp/n1.wav" "$tmp/n2.wav" "$tmp/n3.wav" \
  "$tmp/n4.wav" "$tmp/normal.wav"
out "$tmp/normal.wav" music_normal.wav norm -6

# music_police_chase: 12 s, fast minor bars with a siren sweep over them.
bar p1 1 110.00 220.00 261.63 329.63
bar p2 1 87.31 174.61 220.00 261.63
bar p3 1 98.00 196.00 246.94 293.66
bar p4 1 82.41 164.81 207.65 246.94
sox -R "$tmp/p1.wav" "$tmp/p2.wav" "$tmp/p3.wav" "$tmp/p4.wav" "$tmp/p1.wav" "$tmp/p2.wav" "$tmp/p3.wav" \
  "$tmp/p4.wav" "$tmp/p1.wav" "$tmp/p2.wav" "$tmp/p3.wav" "$tmp/p4.wav" "$tmp/police.wav"
sox -R -n -r 22050 -c 1 "$tmp/siren.wav" synth 12 sine 600-900 synth 12 sine fmod 0.5 vol 0.08
sox -R -m "$tmp/police.wav" "$tmp/siren.wav" -r 22050 -c 1 -b 16 "$tmp/police_mix.wav" trim 0 12
out "$tmp/police_mix.wav" music_police_chase.wav norm -6

# music_criminal_chase: 10 s, a low pulsing ostinato.
bar c1 1.25 73.42 146.83 174.61 220.00
bar c2 1.25 69.30 138.59 164.81 207.65
sox -R "$tmp/c1.wav" "$tmp/c2.wav" "$tmp/c1.wav" "$tmp/c2.wav" "$tmp/c1.wav" "$tmp/c2.wav" "$tmp/c1.wav" \
  "$tmp/c2.wav" "$tmp/criminal.wav"
out "$tmp/criminal.wav" music_criminal_chase.wav tremolo 4 50 norm -6

# Jingles: a rising arpeggio for success, a falling one for failure (3 s each).
sox -R -n "$tmp/j1.wav" synth 0.3 sine 523.25 fade q 0.01 0.3 0.1
sox -R -n "$tmp/j2.wav" synth 0.3 sine 659.25 fade q 0.01 0.3 0.1
sox -R -n "$tmp/j3.wav" synth 0.3 sine 783.99 fade q 0.01 0.3 0.1
sox -R -n "$tmp/j4.wav" synth 2.1 sine 1046.5 sine 783.99 remix 1-2 fade q 0.01 2.1 1.2
sox -R "$tmp/j1.wav" "$tmp/j2.wav" "$tmp/j3.wav" "$tmp/j4.wav" "$tmp/win.wav"
out "$tmp/win.wav" jingle_level_complete.wav norm -3
sox -R -n "$tmp/f1.wav" synth 0.5 square 392 fade q 0.01 0.5 0.1 vol 0.4
sox -R -n "$tmp/f2.wav" synth 0.5 square 369.99 fade q 0.01 0.5 0.1 vol 0.4
sox -R -n "$tmp/f3.wav" synth 0.5 square 349.23 fade q 0.01 0.5 0.1 vol 0.4
sox -R -n "$tmp/f4.wav" synth 1.5 square 329.63 fade q 0.01 1.5 1.0 vol 0.4
sox -R "$tmp/f1.wav" "$tmp/f2.wav" "$tmp/f3.wav" "$tmp/f4.wav" "$tmp/fail.wav"
out "$tmp/fail.wav" jingle_level_fail.wav norm -3

# Short cues.
out -n button_click.wav synth 0.06 sine 1800 fade q 0 0.06 0.05 vol 0.6
out -n warning.wav synth 0.6 square 880 tremolo 8 90 fade q 0.01 0.6 0.1 vol 0.5
sox -R -n "$tmp/k1.wav" synth 0.08 sine 987.77 vol 0.5
sox -R -n "$tmp/k2.wav" synth 0.22 sine 1318.5 fade q 0 0.22 0.18 vol 0.5
sox -R "$tmp/k1.wav" "$tmp/k2.wav" "$tmp/coin.wav"
out "$tmp/coin.wav" coin.wav
out -n coin_add_up.wav synth 1.2 sine 900-1800 tremolo 20 80 fade q 0.02 1.2 0.2 vol 0.4
sox -R -n "$tmp/r.wav" synth 0.4 sine 1200 sine 1500 remix 1-2 tremolo 25 100 pad 0 0.2
sox -R "$tmp/r.wav" "$tmp/r.wav" "$tmp/r.wav" "$tmp/ring.wav"
out "$tmp/ring.wav" phone_ring.wav norm -4

for f in *.wav; do
  printf '%s: %ss\n' "$f" "$(soxi -D "$f")"
done
