#!/usr/bin/python3
"""Remakes every sound of this folder; the outputs are committed, so neither the build nor the tests need the tools.

Tools (Debian packages, for this script only): python3-numpy; abcmidi, fluidsynth and fluid-soundfont-gm (music,
jingles and the coin and button cues, from the ABC files in music/); festival and festvox-us-slt-hts (voice lines;
espeak-ng is the fall-back when Festival or the voice is missing); sox (voice pitch and rate); vorbis-tools (Ogg).
The engine, tyre, horn, siren, collision and ambience sounds are synthesised here with numpy.

    /usr/bin/python3 content/audio/make_audio.py            # everything
    /usr/bin/python3 content/audio/make_audio.py voices     # one group: vehicle, cues, beds, music, voices

Every run gives the same files: the noise comes from fixed seeds and Ogg streams get a fixed serial number.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import wave
import zlib

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 22050  # effects, voices and beds
MUSIC_RATE = 44100

# Loudness targets in dB below full scale, measured as loudness_db() does (and the test that checks them).
VOICE_TARGET = -20.0
CUE_TARGET = -20.0
JINGLE_TARGET = -18.0
MUSIC_TARGET = -20.0
BED_TARGET = -30.0
targets = {}


def seeded(name):
    return np.random.default_rng(zlib.crc32(name.encode()))


def loudness_db(x, rate):
    """Gated loudness: the mean power of the 50 ms windows louder than -50 dBFS, in dB (stereo: both channels)."""
    x = np.asarray(x, dtype=np.float64)
    if x.ndim == 2:
        power = (x ** 2).mean(axis=1)
    else:
        power = x ** 2
    size = int(rate * 0.05)
    n = len(power) // size
    if n == 0:
        return -120.0
    windows = power[: n * size].reshape(n, size).mean(axis=1)
    kept = windows[windows > 10 ** (-50 / 10)]
    if len(kept) == 0:
        return -120.0
    return 10 * np.log10(kept.mean())


def level(x, rate, target):
    """Scales to the target loudness; a peak that would clip is softened first, then levelled again."""
    x = np.asarray(x, dtype=np.float64)
    for _ in range(6):
        x = x * 10 ** ((target - loudness_db(x, rate)) / 20)
        peak = np.abs(x).max()
        if peak <= 0.98:
            return x
        x = np.tanh(x / peak * 1.5) / np.tanh(1.5) * 0.98
    return np.clip(x, -0.98, 0.98)


def write_wav(path, x, rate):
    x = np.asarray(x, dtype=np.float64)
    channels = 1 if x.ndim == 1 else x.shape[1]
    data = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data.tobytes())


def read_wav(path):
    with wave.open(path, "rb") as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        raw = w.readframes(w.getnframes())
    if width == 2:
        data = np.frombuffer(raw, dtype="<i2").astype(np.float64) / 32768
    elif width == 4:
        data = np.frombuffer(raw, dtype="<i4").astype(np.float64) / 2147483648
    else:
        raise SystemExit(f"{path}: {8 * width}-bit samples are not read here")
    if channels > 1:
        data = data.reshape(-1, channels)
    return data, rate


def run(*args, **kw):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def save(name, x, rate, target, ogg=False):
    """Levels and writes `name`.wav, or `name`.ogg through oggenc; records its target."""
    x = level(x, rate, target)
    targets[name] = target
    if not ogg:
        write_wav(os.path.join(HERE, name + ".wav"), x, rate)
        return
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "x.wav")
        write_wav(wav, x, rate)
        run("oggenc", "-Q", "-q", "4", "--serial", "1", "--discard-comments", "-o", os.path.join(HERE, name + ".ogg"),
            wav)


# ---- periodic building blocks: every loop repeats exactly at its length, so it loops without a click ----


def periodic_noise(rng, n, rate, low, high, tilt=0.0):
    """Noise whose spectrum lies between `low` and `high` Hz (power falling by `tilt` dB per octave); repeats at n."""
    freqs = np.fft.rfftfreq(n, 1 / rate)
    spectrum = np.zeros(len(freqs), dtype=complex)
    band = (freqs >= low) & (freqs <= high)
    gain = np.where(band, (np.maximum(freqs, 1) / max(low, 1)) ** (-tilt / 6.02 / 2), 0)
    spectrum[band] = gain[band] * np.exp(2j * np.pi * rng.random(band.sum()))
    x = np.fft.irfft(spectrum, n)
    return x / (np.abs(x).max() + 1e-12)


def circular_add(target, event, at):
    """Adds `event` into the loop `target` from sample `at`, wrapping round its end."""
    n = len(target)
    idx = (at + np.arange(len(event))) % n
    np.add.at(target, idx, event)


def lowpass(x, rate, cutoff):
    """A circular low-pass in the frequency domain (loops stay loops)."""
    spectrum = np.fft.rfft(x)
    freqs = np.fft.rfftfreq(len(x), 1 / rate)
    spectrum *= 1 / np.sqrt(1 + (freqs / cutoff) ** 4)
    return np.fft.irfft(spectrum, len(x))


# ---- vehicle sounds ----

# Engine layers: a four-cylinder four-stroke fires twice a turn, so its fundamental is rpm / 30 Hz. Each layer is two
# seconds of a whole number of firing cycles at its rpm (in vehicle_sound.h's table); the game plays it at the pitch
# that gives the car's engine speed and cross-fades neighbouring layers.
ENGINE_LAYERS = [
    ("engine_idle", 900, "idle"),
    ("engine_on_low", 2400, "on"),
    ("engine_on_high", 4800, "on"),
    ("engine_off_low", 2400, "off"),
    ("engine_off_high", 4800, "off"),
]


def engine_layer(name, rpm, kind, seconds=2.0):
    rng = seeded(name)
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    f0 = rpm / 30.0
    x = np.zeros(n)
    # Harmonics of the firing, shaped by the exhaust's resonances; the half orders are the cylinders' unevenness.
    brightness = {"idle": 1.6, "on": 1.1, "off": 2.0}[kind]
    for k in np.arange(0.5, 48, 0.5):
        f = k * f0
        if f > RATE * 0.45:
            break
        resonance = 1 + 1.8 * np.exp(-((f - 140) / 80) ** 2) + 0.9 * np.exp(-((f - 650) / 250) ** 2)
        amp = resonance / k ** brightness * (0.12 if k % 1 else 1.0)
        x += amp * np.sin(2 * np.pi * f * t + 2 * np.pi * rng.random())
    # Combustion noise, pulsing with the firing; stronger on load, an airy hiss off it.
    pulse = 0.5 + 0.5 * np.cos(2 * np.pi * f0 * t) ** 8
    if kind == "on":
        noise = periodic_noise(rng, n, RATE, 150, 4000, tilt=3) * pulse * 0.35
    elif kind == "off":
        noise = periodic_noise(rng, n, RATE, 300, 6000, tilt=2) * 0.12 + periodic_noise(rng, n, RATE, 60, 400) * 0.1
    else:
        noise = periodic_noise(rng, n, RATE, 100, 2500, tilt=4) * pulse * 0.15
    x = x / np.abs(x).max() + noise
    # A slow unevenness, whole cycles of the loop, so that it does not sound like a test tone.
    wobble = 1 + 0.06 * np.sin(2 * np.pi * 1.5 * t + rng.random() * 6) + 0.03 * np.sin(2 * np.pi * 3.5 * t)
    x *= wobble
    if kind == "off":
        x = lowpass(x, RATE, 1800)
    return x


def tyre_squeal(seconds=2.0):
    rng = seeded("tyre_squeal")
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    # A rubber whine wandering round 1.1 kHz over a band of hiss.
    phase = 2 * np.pi * 1100 * t - 18 / 6 * np.cos(2 * np.pi * 6 * t)
    tone = np.sin(phase) + 0.4 * np.sin(2 * phase) + 0.2 * np.sin(3 * phase)
    hiss = periodic_noise(rng, n, RATE, 1500, 7000)
    return tone * (0.8 + 0.2 * np.sin(2 * np.pi * 2.5 * t)) + 0.5 * hiss


def horn(seconds=1.0):
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    x = np.zeros(n)
    for f in (415.0, 523.0):  # two reeds a major third apart; whole cycles in the loop
        for k in range(1, 12):
            x += np.sin(2 * np.pi * f * k * t) / k ** 1.2
    return lowpass(np.tanh(1.5 * x / np.abs(x).max()), RATE, 3500)


def siren(seconds=4.0):
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    # A wail from 700 Hz to 1.5 kHz and back every 4 s; the mean frequency times the length is whole.
    mean, swing, period = 1100.0, 400.0, seconds
    phase = 2 * np.pi * (mean * t - swing * period / (2 * np.pi) * np.cos(2 * np.pi * t / period))
    x = np.sin(phase) + 0.3 * np.sin(2 * phase) + 0.12 * np.sin(3 * phase)
    return x


def thump(name, weight):
    """A collision: a body thud, a crunch of noise and a metal ring, `weight` 0..1 from light to heavy."""
    rng = seeded(name)
    seconds = 0.45 + 0.5 * weight
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    thud = np.sin(2 * np.pi * (55 + 30 * (1 - weight)) * t) * np.exp(-t / (0.06 + 0.08 * weight))
    crunch = rng.standard_normal(n) * np.exp(-t / (0.02 + 0.05 * weight))
    crunch = lowpass(crunch, RATE, 2500 + 2000 * weight)
    ring = sum(np.sin(2 * np.pi * f * t) * np.exp(-t / (0.08 + 0.15 * weight)) for f in (1730.0, 2610.0, 3490.0))
    x = thud * 1.0 + crunch * (0.6 + 0.6 * weight) + ring * 0.08 * weight
    x[: int(0.002 * RATE)] *= np.linspace(0, 1, int(0.002 * RATE))
    fade = int(0.05 * RATE)
    x[-fade:] *= np.linspace(1, 0, fade)
    return x


def warning():
    """The parking failure: a pulsing square-ish alarm at 880 Hz."""
    t = np.arange(int(0.6 * RATE)) / RATE
    x = np.tanh(4 * np.sin(2 * np.pi * 880 * t)) * (0.55 + 0.45 * np.sign(np.sin(2 * np.pi * 8 * t)))
    x[-int(0.05 * RATE):] *= np.linspace(1, 0, int(0.05 * RATE))
    return x


def phone_ring():
    """Three rings of a two-tone trill, each 0.4 s with 0.2 s between."""
    t = np.arange(int(0.4 * RATE)) / RATE
    ring = (np.sin(2 * np.pi * 1200 * t) + np.sin(2 * np.pi * 1500 * t)) * (0.5 + 0.5 * np.sign(np.sin(2 * np.pi * 25 * t)))
    ring[:40] *= np.linspace(0, 1, 40)
    ring[-40:] *= np.linspace(1, 0, 40)
    gap = np.zeros(int(0.2 * RATE))
    return np.concatenate([ring, gap] * 3)


def make_cues():
    save("warning", warning(), RATE, CUE_TARGET)
    save("phone_ring", phone_ring(), RATE, CUE_TARGET)


def make_vehicle():
    for name, rpm, kind in ENGINE_LAYERS:
        save(name, engine_layer(name, rpm, kind), RATE, CUE_TARGET)
    save("engine_reverse_whine", np.sin(2 * np.pi * 900 * np.arange(RATE) / RATE), RATE, CUE_TARGET - 6)
    save("tyre_squeal", tyre_squeal(), RATE, CUE_TARGET)
    save("horn", horn(), RATE, CUE_TARGET)
    save("siren", siren(), RATE, CUE_TARGET)
    save("collision_light", thump("collision_light", 0.2), RATE, CUE_TARGET)
    save("collision_heavy", thump("collision_heavy", 1.0), RATE, CUE_TARGET)


# ---- ambience beds ----


def chirp(rng, rate, low, high, seconds):
    n = int(seconds * rate)
    t = np.arange(n) / rate
    f = low + (high - low) * (t / seconds) ** rng.uniform(0.5, 2)
    phase = 2 * np.pi * np.cumsum(f) / rate
    return np.sin(phase) * np.sin(np.pi * t / seconds) ** 2


def birds(name, n):
    rng = seeded(name)
    x = np.zeros(n)
    for _ in range(int(n / RATE * 1.2)):
        at = int(rng.integers(0, n))
        for j in range(int(rng.integers(2, 6))):
            low, high = rng.uniform(2500, 4000), rng.uniform(4200, 7000)
            if rng.random() < 0.5:
                low, high = high, low
            circular_add(x, chirp(rng, RATE, low, high, rng.uniform(0.04, 0.12)) * rng.uniform(0.2, 1),
                         at + int(j * rng.uniform(0.08, 0.16) * RATE))
    return x


def crickets(name, n):
    rng = seeded(name)
    x = np.zeros(n)
    t = np.arange(int(0.025 * RATE)) / RATE
    pulse = np.sin(2 * np.pi * 4600 * t) * np.sin(np.pi * t / t[-1]) ** 2
    for voice in range(5):
        rate = rng.uniform(0.8, 1.6)  # chirps per second
        gain = rng.uniform(0.3, 1)
        at = int(rng.integers(0, RATE))
        while at < n:
            for p in range(3):
                circular_add(x, pulse * gain, at + p * int(0.04 * RATE))
            at += int(RATE / rate)
    return x


def traffic(name, n):
    rng = seeded(name)
    t = np.arange(n) / RATE
    seconds = n / RATE
    rumble = periodic_noise(rng, n, RATE, 30, 600, tilt=6) * (0.8 + 0.2 * np.sin(2 * np.pi * 3 / seconds * t))
    x = rumble
    # Cars passing at a distance: swelling bands of tyre noise.
    for _ in range(int(seconds / 3)):
        length = int(rng.uniform(2, 4) * RATE)
        env = np.sin(np.pi * np.arange(length) / length) ** 3
        car = periodic_noise(rng, length, RATE, 200, 1500, tilt=3) * env * rng.uniform(0.3, 0.7)
        circular_add(x, car, int(rng.integers(0, n)))
    return x


def make_beds():
    n = 20 * RATE
    save("bed_city_traffic", traffic("bed_city_traffic", n), RATE, BED_TARGET, ogg=True)
    save("bed_birds", birds("bed_birds", n), RATE, BED_TARGET, ogg=True)
    save("bed_crickets", crickets("bed_crickets", n), RATE, BED_TARGET, ogg=True)
    rng = seeded("bed_wind")
    t = np.arange(n) / RATE
    gust = 0.6 + 0.4 * np.sin(2 * np.pi * 2 / 20 * t) * np.sin(2 * np.pi * 3 / 20 * t + 1)
    wind = periodic_noise(rng, n, RATE, 60, 1200, tilt=5) * gust + periodic_noise(rng, n, RATE, 400, 900) * 0.2 * gust
    save("bed_offroad_wind", wind, RATE, BED_TARGET, ogg=True)
    rng = seeded("bed_parking")
    hum = sum(np.sin(2 * np.pi * f * t) / k for k, f in enumerate((50.0, 100.0, 150.0), 1)) * 0.05
    room = lowpass(periodic_noise(rng, n, RATE, 40, 3000, tilt=4), RATE, 1200)
    save("bed_parking_lot", room + hum, RATE, BED_TARGET, ogg=True)


# ---- music, jingles and cues from ABC through a General MIDI soundfont ----

# name, loop length in seconds (None: a jingle or cue, played once), output rate, Ogg or WAV, loudness target
MUSIC = [
    ("menu_theme", 16 * 4 * 60 / 112, True, MUSIC_TARGET),
    ("calm_driving", 16 * 4 * 60 / 96, True, MUSIC_TARGET),
    ("police_chase", 8 * 4 * 60 / 150, True, MUSIC_TARGET),
    ("criminal_chase", 8 * 4 * 60 / 132, True, MUSIC_TARGET),
    ("level_complete", None, True, JINGLE_TARGET),
    ("level_fail", None, True, JINGLE_TARGET),
    ("coin", None, False, CUE_TARGET),
    ("coin_add_up", None, False, CUE_TARGET),
    ("button_click", None, False, CUE_TARGET - 6),  # a click: all attack, levelled higher it would clip
]
FILE_NAMES = {
    "menu_theme": "music_menu",
    "calm_driving": "music_normal",
    "police_chase": "music_police_chase",
    "criminal_chase": "music_criminal_chase",
    "level_complete": "jingle_level_complete",
    "level_fail": "jingle_level_fail",
}


def render_abc(name, tmp):
    mid = os.path.join(tmp, name + ".mid")
    wav = os.path.join(tmp, name + ".wav")
    run("abc2midi", os.path.join(HERE, "music", name + ".abc"), "-o", mid)
    run("fluidsynth", "-ni", "-g", "0.6", "-r", str(MUSIC_RATE), "-F", wav, SOUNDFONT, mid)
    return read_wav(wav)[0]


def trim_silence(x, rate):
    mono = np.abs(x).max(axis=1) if x.ndim == 2 else np.abs(x)
    loud = np.nonzero(mono > 10 ** (-60 / 20))[0]
    if len(loud) == 0:
        return x
    x = x[loud[0]: loud[-1] + 1]
    fade = min(int(0.03 * rate), len(x))
    x[-fade:] = (x[-fade:].T * np.linspace(1, 0, fade)).T
    return x


def make_music():
    with tempfile.TemporaryDirectory() as tmp:
        for name, loop, is_music, target in MUSIC:
            x = render_abc(name, tmp)
            out = FILE_NAMES.get(name, name)
            if loop:
                # The tail after one round (reverb, held notes) wraps onto its start: what the next round would hear.
                length = int(round(loop * MUSIC_RATE))
                y = x[:length].copy()
                tail = x[length:]
                y[: len(tail)] += tail[:length]
                save(out, y, MUSIC_RATE, target, ogg=True)
            elif is_music:
                save(out, trim_silence(x, MUSIC_RATE), MUSIC_RATE, target, ogg=True)
            else:
                mono = trim_silence(x.mean(axis=1), MUSIC_RATE)
                # Cues at the effects' rate, mono, as the rest of the effects.
                idx = np.arange(0, len(mono) - 1, MUSIC_RATE / RATE)
                save(out, np.interp(idx, np.arange(len(mono)), mono), RATE, target)


# ---- voice lines ----

# Each speaker: the voice's pitch shift in cents and its tempo, so that the driver and every passenger kind sound
# apart (the HTS voice is one woman's; shifted down it gives the men).
SPEAKERS = {
    "lady": (0, 1.0),
    "girl": (250, 1.05),
    "boy": (450, 1.08),
    "driver": (-520, 0.98),
    "criminal": (-600, 1.12),
    "cop": (-430, 1.0),
    "spy": (-180, 0.88),
}
# espeak-ng's stand-ins, when Festival cannot speak.
ESPEAK = {"lady": "en-us+f3", "girl": "en-us+f2", "boy": "en-us+f4", "driver": "en-us+m3", "criminal": "en-us+m4",
          "cop": "en-us+m2", "spy": "en-us+m1"}
LINES = [
    ("voice_passenger_call", "lady", "Hello Captain! Can you pick me from my location?"),
    ("voice_driver_call", "driver", "Yeah, sure! I'll be there as soon as possible."),
    ("voice_go_go_go", "criminal", "Go! Go! Go!"),
    ("voice_catch_car", "cop", "Catch that car!"),
    ("voice_in_hurry", "girl", "Please hurry, I am late!"),
    ("voice_keep_quiet", "spy", "Keep quiet, and follow that car."),
]


def festival_ok():
    if not shutil.which("text2wave"):
        return False
    return os.path.isdir("/usr/share/festival/voices/us/cmu_us_slt_arctic_hts")


def make_voices():
    use_festival = festival_ok()
    if not use_festival:
        print("make_audio: Festival or festvox-us-slt-hts missing: the voices fall back to espeak-ng", file=sys.stderr)
    with tempfile.TemporaryDirectory() as tmp:
        for name, speaker, text in LINES:
            raw = os.path.join(tmp, "raw.wav")
            shifted = os.path.join(tmp, "shifted.wav")
            cents, tempo = SPEAKERS[speaker]
            if use_festival:
                txt = os.path.join(tmp, "line.txt")
                with open(txt, "w") as f:
                    f.write(text + "\n")
                run("text2wave", "-eval", "(voice_cmu_us_slt_arctic_hts)", "-o", raw, txt)
                effects = ["pitch", str(cents), "tempo", "-s", str(tempo)] if cents or tempo != 1.0 else []
            else:
                run("espeak-ng", "-v", ESPEAK[speaker], "-w", raw, text)
                effects = []
            run("sox", "-R", raw, "-r", str(RATE), "-c", "1", "-b", "16", shifted, *effects, "pad", "0.1", "0.2")
            save(name, read_wav(shifted)[0], RATE, VOICE_TARGET)


def main():
    groups = {"vehicle": make_vehicle, "cues": make_cues, "beds": make_beds, "music": make_music,
              "voices": make_voices}
    chosen = sys.argv[1:] or list(groups)
    for g in chosen:
        if g not in groups:
            raise SystemExit(f"make_audio: no group {g!r}; groups: {', '.join(groups)}")
    path = os.path.join(HERE, "loudness.json")
    if os.path.exists(path):
        with open(path) as f:
            targets.update(json.load(f)["targets"])
    for g in chosen:
        groups[g]()
    with open(path, "w") as f:
        json.dump({"measure": "gated: mean power of the 50 ms windows above -50 dBFS, in dBFS",
                   "tolerance_db": 3, "targets": dict(sorted(targets.items()))}, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
