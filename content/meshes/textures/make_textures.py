#!/usr/bin/env python3
"""Writes the world's surface textures. Run from anywhere: python3 content/meshes/textures/make_textures.py

Each is a 256 x 256 RGB PNG that tiles seamlessly and repeats every 4 m of the world (the renderer maps it by world
position on surfaces whose material asks for it). They are near white: the material's own colour is multiplied by
them, so they add grain, joints and courses without changing what colour a surface is.

asphalt.png   road grain with darker specks and a few patches
pavement.png  square slabs of 1 m with their joints
concrete.png  cast concrete: soft blotches, formwork seams every 2 m
grass.png     blades and clumps
dirt.png      blotchy earth with pebbles
bark.png      vertical ridges
walls.png     brick courses of 0.25 m
roof.png      rows of roof tiles

Pure Python (zlib for the PNG); no randomness beyond a fixed seed per texture, so a rerun gives the same bytes.
"""

import math
import random
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
SIZE = 256


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                     chunk(b"IEND", b""))


class Noise:
    """Value noise on a grid of `cells` per side, wrapping, so that the texture tiles."""

    def __init__(self, seed, cells):
        rng = random.Random(seed)
        self.cells = cells
        self.v = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def at(self, x, y):
        fx, fy = x * self.cells / SIZE, y * self.cells / SIZE
        x0, y0 = int(math.floor(fx)), int(math.floor(fy))
        tx, ty = fx - x0, fy - y0
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        c = self.cells
        a = self.v[y0 % c][x0 % c]
        b = self.v[y0 % c][(x0 + 1) % c]
        d = self.v[(y0 + 1) % c][x0 % c]
        e = self.v[(y0 + 1) % c][(x0 + 1) % c]
        return (a * (1 - tx) + b * tx) * (1 - ty) + (d * (1 - tx) + e * tx) * ty


def fractal(seed, octaves, base=4):
    layers = [Noise(seed + i, base << i) for i in range(octaves)]

    def f(x, y):
        total, weight, w = 0.0, 0.0, 1.0
        for layer in layers:
            total += layer.at(x, y) * w
            weight += w
            w *= 0.5
        return total / weight
    return f


def clamp(v):
    return max(0, min(255, int(round(v * 255))))


def texture(name, shade, tint=(1.0, 1.0, 1.0)):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            v = shade(x, y)
            row += [clamp(v * tint[0]), clamp(v * tint[1]), clamp(v * tint[2])]
        rows.append(row)
    png(HERE / (name + ".png"), rows)


def asphalt():
    grain, patches = fractal(11, 3, 32), fractal(12, 2, 4)
    rng = random.Random(13)
    specks = {(rng.randrange(SIZE), rng.randrange(SIZE)) for _ in range(900)}
    return lambda x, y: (0.86 + 0.14 * grain(x, y) - 0.06 * max(0.0, patches(x, y) - 0.6) * 4 -
                         (0.18 if (x, y) in specks else 0.0))


def pavement():
    slab, grain = 64, fractal(21, 3, 16)
    rng = random.Random(22)
    tints = [[0.93 + 0.07 * rng.random() for _ in range(4)] for _ in range(4)]

    def f(x, y):
        jx, jy = x % slab, y % slab
        joint = jx < 2 or jy < 2
        return 0.62 if joint else tints[y // slab][x // slab] * (0.9 + 0.1 * grain(x, y))
    return f


def concrete():
    blotch, grain = fractal(31, 3, 4), fractal(32, 2, 64)

    def f(x, y):
        seam = (x % 128) < 1 or (y % 128) < 1
        return (0.8 if seam else 1.0) * (0.86 + 0.08 * blotch(x, y) + 0.06 * grain(x, y))
    return f


def grass():
    blades, clumps = fractal(41, 2, 64), fractal(42, 3, 8)
    return lambda x, y: 0.78 + 0.12 * clumps(x, y) + 0.1 * blades(x, y)


def dirt():
    blotch, fine = fractal(51, 3, 8), fractal(52, 2, 64)
    rng = random.Random(53)
    pebbles = [(rng.randrange(SIZE), rng.randrange(SIZE), rng.uniform(1.5, 3.5)) for _ in range(120)]

    def f(x, y):
        v = 0.74 + 0.16 * blotch(x, y) + 0.08 * fine(x, y)
        for px, py, pr in pebbles:
            dx, dy = (x - px + SIZE // 2) % SIZE - SIZE // 2, (y - py + SIZE // 2) % SIZE - SIZE // 2
            if dx * dx + dy * dy < pr * pr:
                return 0.98 - 0.1 * (dx * dx + dy * dy) / (pr * pr)
        return v
    return f


def bark():
    ridges = Noise(61, 24)
    fine = fractal(62, 2, 32)

    def f(x, y):
        # Stretched along y: ridges run up the trunk.
        r = ridges.at(x, y // 8)
        return 0.7 + 0.22 * r + 0.08 * fine(x, y)
    return f


def walls():
    course, brick, grain = 16, 32, fractal(71, 2, 64)
    rng = random.Random(72)
    tints = [[0.92 + 0.08 * rng.random() for _ in range(SIZE // brick)] for _ in range(SIZE // course)]

    def f(x, y):
        row = y // course
        shifted = (x + (brick // 2 if row % 2 else 0)) % SIZE
        mortar = y % course < 2 or shifted % brick < 2
        return 0.78 if mortar else tints[row][shifted // brick] * (0.93 + 0.07 * grain(x, y))
    return f


def roof():
    row_h, tile_w, grain = 21, 32, fractal(81, 2, 32)

    def f(x, y):
        row = y // (SIZE // 12)
        ty = (y % (SIZE // 12)) / (SIZE // 12)
        shifted = (x + (tile_w // 2 if row % 2 else 0)) % SIZE
        edge = shifted % tile_w < 2
        # Each tile darkens towards its lower edge, where the next row overlaps it.
        return (0.72 if edge else 1.0 - 0.22 * ty) * (0.92 + 0.08 * grain(x, y))
    return f


def main():
    for name, shade in [("asphalt", asphalt()), ("pavement", pavement()), ("concrete", concrete()),
                        ("grass", grass()), ("dirt", dirt()), ("bark", bark()), ("walls", walls()),
                        ("roof", roof())]:
        texture(name, shade)


if __name__ == "__main__":
    main()
