#!/usr/bin/env python3
"""Writes the small test meshes of this folder. Run from anywhere: python3 content/meshes/make_meshes.py

cube.gltf            a unit cube centred on the origin, one red material, buffer embedded as base64
cube.glb             the same cube as a binary file
quad_two_materials.gltf (+ .bin)
                     a 2 m x 1 m upright quad standing on the ground (its node lifts it by 0.5 m), left half
                     painted with a texture, right half lit windows (emissive); no normals in the file
textures/checker.png the 2 x 2 texture the quad's paint names

The game's meshes (.glb), low-poly, one material per colour (no textures, no normals: the loader makes flat ones):
taxi_1 .. taxi_8     the garage's taxis: each its own body shape, paint and stripes, all with the roof sign
police_car           white and blue, with its light bar
other_car, traffic_car, traffic_sedan, traffic_van, traffic_wagon, traffic_coupe
                     the second car of special levels and the city's traffic (the builder tints traffic per car)
                     Cars: origin at the centre on the ground, +z forward, 4.4 m long, 1.8 m wide.
passenger_boy, passenger_girl, passenger_lady, passenger_spy, passenger_criminal, passenger_cop, driver
                     standing figures facing +z, feet at the origin
phone, coin, arrow   the call scene's phone, the road's coin (upright disc), the guidance arrow (points +z)
tree, pine_tree      trunk at the origin
rock                 a boulder about 2 m across, its base at the origin
building_low, building_mid, building_tall, building_tower
                     a 1 m x 1 m footprint (the world scales it) of 3, 6, 10 and 16 floors; the window panes are
                     the submesh of material "Windows" (emissive), shared by the world's buildings
street_light, bridge (120 m along +z, 8 m wide, deck top at the origin), road_straight and road_junction
                     (12 m x 12 m tiles)
The ground of each chapter is written by content/world/make_world.py with the writers of this file.
"""

import base64
import json
import math
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent

FLOAT = 5126
USHORT = 5123
ARRAY_BUFFER = 34962
ELEMENT_ARRAY_BUFFER = 34963


def pack_floats(values):
    return struct.pack("<%df" % len(values), *values)


def pad4(data, fill=b"\0"):
    return data + fill * (-len(data) % 4)


class BufferBuilder:
    """Collects accessors into one buffer, each view aligned to 4 bytes."""

    def __init__(self):
        self.data = b""
        self.views = []
        self.accessors = []

    def add(self, raw, component_type, type_name, count, target, minmax=None):
        self.data = pad4(self.data)
        self.views.append({"buffer": 0, "byteOffset": len(self.data), "byteLength": len(raw), "target": target})
        self.data += raw
        accessor = {"bufferView": len(self.views) - 1, "componentType": component_type, "count": count,
                    "type": type_name}
        if minmax:
            accessor["min"], accessor["max"] = minmax
        self.accessors.append(accessor)
        return len(self.accessors) - 1

    def add_positions(self, points):
        flat = [c for p in points for c in p]
        lo = [min(p[i] for p in points) for i in range(3)]
        hi = [max(p[i] for p in points) for i in range(3)]
        return self.add(pack_floats(flat), FLOAT, "VEC3", len(points), ARRAY_BUFFER, (lo, hi))

    def add_vec3(self, vectors):
        return self.add(pack_floats([c for v in vectors for c in v]), FLOAT, "VEC3", len(vectors), ARRAY_BUFFER)

    def add_vec2(self, vectors):
        return self.add(pack_floats([c for v in vectors for c in v]), FLOAT, "VEC2", len(vectors), ARRAY_BUFFER)

    def add_indices(self, indices):
        raw = struct.pack("<%dH" % len(indices), *indices)
        return self.add(raw, USHORT, "SCALAR", len(indices), ELEMENT_ARRAY_BUFFER)


def cube():
    # Per face: normal, then two axes spanning it, chosen so the corners run counter-clockwise seen from outside.
    faces = [
        ((1, 0, 0), (0, 0, -1), (0, 1, 0)),
        ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
        ((0, 1, 0), (1, 0, 0), (0, 0, -1)),
        ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
        ((0, 0, 1), (1, 0, 0), (0, 1, 0)),
        ((0, 0, -1), (-1, 0, 0), (0, 1, 0)),
    ]
    positions, normals, uvs, indices = [], [], [], []
    for n, u, v in faces:
        base = len(positions)
        for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            positions.append(tuple(0.5 * (n[i] + su * u[i] + sv * v[i]) for i in range(3)))
            normals.append(n)
            uvs.append(((su + 1) / 2, (1 - sv) / 2))
        indices += [base, base + 1, base + 2, base, base + 2, base + 3]
    buf = BufferBuilder()
    attributes = {"POSITION": buf.add_positions(positions), "NORMAL": buf.add_vec3(normals),
                  "TEXCOORD_0": buf.add_vec2(uvs)}
    primitive = {"attributes": attributes, "indices": buf.add_indices(indices), "material": 0, "mode": 4}
    doc = {
        "asset": {"version": "2.0", "generator": "make_meshes.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "Cube", "mesh": 0}],
        "meshes": [{"name": "Cube", "primitives": [primitive]}],
        "materials": [{"name": "Red", "pbrMetallicRoughness": {"baseColorFactor": [0.8, 0.1, 0.1, 1.0]}}],
        "accessors": buf.accessors,
        "bufferViews": buf.views,
    }
    return doc, pad4(buf.data)


def quad_two_materials():
    buf = BufferBuilder()
    primitives = []
    for material, (x0, x1) in enumerate(((-1.0, 0.0), (0.0, 1.0))):
        corners = [(x0, -0.5, 0.0), (x1, -0.5, 0.0), (x1, 0.5, 0.0), (x0, 0.5, 0.0)]
        uvs = [((x + 1) / 2, (0.5 - y)) for x, y, _ in corners]
        primitives.append({
            "attributes": {"POSITION": buf.add_positions(corners), "TEXCOORD_0": buf.add_vec2(uvs)},
            "indices": buf.add_indices([0, 1, 2, 0, 2, 3]),
            "material": material,
        })
    doc = {
        "asset": {"version": "2.0", "generator": "make_meshes.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "Quad", "mesh": 0, "translation": [0.0, 0.5, 0.0]}],
        "meshes": [{"name": "Quad", "primitives": primitives}],
        "materials": [
            {"name": "Paint", "pbrMetallicRoughness": {"baseColorFactor": [1.0, 1.0, 1.0, 1.0],
                                                       "baseColorTexture": {"index": 0}}},
            {"name": "Windows", "pbrMetallicRoughness": {"baseColorFactor": [0.2, 0.2, 0.25, 1.0]},
             "emissiveFactor": [1.0, 0.9, 0.5]},
        ],
        "textures": [{"source": 0}],
        "images": [{"uri": "textures/checker.png"}],
        "accessors": buf.accessors,
        "bufferViews": buf.views,
    }
    return doc, pad4(buf.data)


def write_gltf_embedded(path, doc, data):
    doc = dict(doc)
    doc["buffers"] = [{"byteLength": len(data),
                       "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode("ascii")}]
    path.write_text(json.dumps(doc, indent=1) + "\n")


def write_gltf_with_side_buffer(path, doc, data):
    doc = dict(doc)
    bin_path = path.with_suffix(".bin")
    doc["buffers"] = [{"byteLength": len(data), "uri": bin_path.name}]
    path.write_text(json.dumps(doc, indent=1) + "\n")
    bin_path.write_bytes(data)


def write_glb(path, doc, data):
    doc = dict(doc)
    doc["buffers"] = [{"byteLength": len(data)}]
    json_chunk = pad4(json.dumps(doc, separators=(",", ":")).encode("utf-8"), b" ")
    bin_chunk = pad4(data)
    total = 12 + 8 + len(json_chunk) + 8 + len(bin_chunk)
    out = struct.pack("<4sII", b"glTF", 2, total)
    out += struct.pack("<I4s", len(json_chunk), b"JSON") + json_chunk
    out += struct.pack("<I4s", len(bin_chunk), b"BIN\0") + bin_chunk
    path.write_bytes(out)


def write_png(path, width, height, rgb_rows):
    raw = b"".join(b"\0" + bytes(row) for row in rgb_rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


# ---- the game's meshes ----

class Model:
    """Triangles grouped by material name; written as one primitive per material."""

    def __init__(self):
        self.parts = {}
        self.colors = {}
        self.emissive = {}

    def material(self, name, color, emissive=None):
        self.colors[name] = color
        if emissive:
            self.emissive[name] = emissive
        self.parts.setdefault(name, ([], []))

    def quad(self, mat, a, b, c, d):
        pos, idx = self.parts[mat]
        base = len(pos)
        pos.extend([a, b, c, d])
        idx.extend([base, base + 1, base + 2, base, base + 2, base + 3])

    def tri(self, mat, a, b, c):
        pos, idx = self.parts[mat]
        base = len(pos)
        pos.extend([a, b, c])
        idx.extend([base, base + 1, base + 2])

    def box(self, mat, lo, hi, taper=0.0):
        """An axis-aligned box; `taper` pulls the top face in by that fraction (for cabins and skirts)."""
        (x0, y0, z0), (x1, y1, z1) = lo, hi
        tx, tz = (x1 - x0) * taper / 2, (z1 - z0) * taper / 2
        b = [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)]
        t = [(x0 + tx, y1, z0 + tz), (x1 - tx, y1, z0 + tz), (x1 - tx, y1, z1 - tz), (x0 + tx, y1, z1 - tz)]
        self.quad(mat, t[0], t[3], t[2], t[1])
        self.quad(mat, b[0], b[1], b[2], b[3])
        self.quad(mat, b[0], t[0], t[1], b[1])
        self.quad(mat, b[1], t[1], t[2], b[2])
        self.quad(mat, b[2], t[2], t[3], b[3])
        self.quad(mat, b[3], t[3], t[0], b[0])

    def cylinder(self, mat, centre, radius, half, axis="y", sides=8, top_radius=None):
        """A prism of `sides` around `axis` through `centre`, `half` long each way; a cone when top_radius is 0."""
        top_radius = radius if top_radius is None else top_radius

        def place(r, ang, h):
            u, v = r * math.cos(ang), r * math.sin(ang)
            cx, cy, cz = centre
            if axis == "y":
                return (cx + u, cy + h, cz + v)
            if axis == "x":
                return (cx + h, cy + u, cz + v)
            return (cx + u, cy + v, cz + h)

        angles = [2 * math.pi * k / sides for k in range(sides)]
        middle = place(0, 0, 0)
        for k in range(sides):
            a0, a1 = angles[k], angles[(k + 1) % sides]
            side = [place(radius, a0, -half), place(radius, a1, -half), place(top_radius, a1, half),
                    place(top_radius, a0, half)]
            self.outward(mat, middle, side[:3])
            if top_radius > 0:
                self.outward(mat, middle, [side[0], side[2], side[3]])
            self.outward(mat, middle, [place(0, 0, -half), side[0], side[1]])
            if top_radius > 0:
                self.outward(mat, middle, [place(0, 0, half), side[2], side[3]])

    def outward(self, mat, inside, corners):
        """A triangle of a convex solid, wound so that it faces away from `inside` (counter-clockwise seen from
        outside, as glTF wants)."""
        a, b, c = corners
        u = [b[i] - a[i] for i in range(3)]
        v = [c[i] - a[i] for i in range(3)]
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        if sum(n[i] * ((a[i] + b[i] + c[i]) / 3 - inside[i]) for i in range(3)) < 0:
            b, c = c, b
        self.tri(mat, a, b, c)

    def doc(self, name):
        buf = BufferBuilder()
        primitives, materials = [], []
        for mat, (pos, idx) in self.parts.items():
            if not idx:
                continue
            m = {"name": mat, "pbrMetallicRoughness": {"baseColorFactor": list(self.colors[mat]) + [1.0]}}
            if mat in self.emissive:
                m["emissiveFactor"] = list(self.emissive[mat])
            materials.append(m)
            pts = [tuple(round(c, 4) for c in p) for p in pos]
            primitives.append({"attributes": {"POSITION": buf.add_positions(pts)},
                               "indices": buf.add_indices(idx), "material": len(materials) - 1})
        doc = {
            "asset": {"version": "2.0", "generator": "make_meshes.py"}, "scene": 0, "scenes": [{"nodes": [0]}],
            "nodes": [{"name": name, "mesh": 0}], "meshes": [{"name": name, "primitives": primitives}],
            "materials": materials, "accessors": buf.accessors, "bufferViews": buf.views,
        }
        return doc, pad4(buf.data)


BLACK = (0.05, 0.05, 0.05)
GLASS = (0.25, 0.35, 0.45)
CHROME = (0.75, 0.75, 0.78)

# Taxi looks: body paint, stripe colour, stripe style, body shape.
TAXIS = [
    ((0.98, 0.8, 0.1), BLACK, "checker", "sedan"),
    ((0.98, 0.72, 0.05), BLACK, "line", "hatch"),
    ((0.95, 0.85, 0.2), (0.1, 0.3, 0.7), "line", "sedan"),
    ((0.99, 0.78, 0.0), (0.8, 0.1, 0.1), "double", "wagon"),
    ((0.2, 0.55, 0.25), (0.98, 0.8, 0.1), "checker", "sedan"),
    ((0.98, 0.82, 0.1), BLACK, "none", "van"),
    ((0.1, 0.1, 0.12), (0.98, 0.8, 0.1), "line", "coupe"),
    ((0.98, 0.76, 0.1), (0.1, 0.1, 0.1), "double", "coupe"),
]

# Body shapes: body height, cabin front and back z, cabin height, cabin taper.
SHAPES = {
    "sedan": (0.75, 0.9, -1.2, 0.6, 0.25),
    "hatch": (0.75, 0.8, -2.0, 0.62, 0.2),
    "wagon": (0.75, 1.0, -2.05, 0.65, 0.12),
    "van": (0.95, 1.6, -2.1, 0.8, 0.08),
    "coupe": (0.68, 0.6, -1.0, 0.5, 0.35),
}


def car(paint, shape="sedan", stripe=None, stripe_style="none", roof=None):
    m = Model()
    m.material("Body", paint)
    m.material("Glass", GLASS)
    m.material("Tyre", BLACK)
    m.material("Trim", CHROME)
    m.material("Lights", (1.0, 0.95, 0.7), (1.0, 0.95, 0.7))
    m.material("Tail", (0.8, 0.05, 0.05))
    body_h, cab_f, cab_b, cab_h, taper = SHAPES[shape]
    bottom, hl, hw = 0.32, 2.2, 0.9
    top = bottom + body_h
    m.box("Body", (-hw, bottom, -hl), (hw, top, hl))
    m.box("Body", (-hw + 0.05, top, cab_b), (hw - 0.05, top + cab_h, cab_f), taper)
    # A band of glass a little proud of the cabin all round: side windows, windscreen and rear window.
    band0, band1 = top + 0.12, top + cab_h - 0.1
    inset = (cab_f - cab_b) * taper / 2 * (band0 - top) / cab_h
    inset1 = (cab_f - cab_b) * taper / 2 * (band1 - top) / cab_h
    side_in = (2 * hw - 0.1) * taper / 2 * (band0 - top) / cab_h
    side_in1 = (2 * hw - 0.1) * taper / 2 * (band1 - top) / cab_h
    lo = (-hw + 0.04 + side_in, band0, cab_b + inset - 0.02)
    hi = (hw - 0.04 - side_in, band1, cab_f - inset + 0.02)
    shrink = 1 - ((hi[0] - lo[0]) - 2 * (side_in1 - side_in)) / (hi[0] - lo[0])
    m.box("Glass", lo, hi, shrink)
    m.box("Trim", (-hw - 0.02, bottom, hl - 0.15), (hw + 0.02, bottom + 0.2, hl + 0.03))
    m.box("Trim", (-hw - 0.02, bottom, -hl - 0.03), (hw + 0.02, bottom + 0.2, -hl + 0.15))
    for x in (-0.6, 0.6):
        m.box("Lights", (x - 0.2, top - 0.25, hl), (x + 0.2, top - 0.08, hl + 0.02))
        m.box("Tail", (x - 0.2, top - 0.25, -hl - 0.02), (x + 0.2, top - 0.08, -hl))
    for x in (-0.8, 0.8):
        for z in (1.3, -1.3):
            m.cylinder("Tyre", (x, 0.35, z), 0.35, 0.13, axis="x", sides=10)
    if stripe and stripe_style != "none":
        m.material("Stripe", stripe)
        y0 = bottom + body_h * 0.45
        for side in (-1, 1):
            x0, x1 = (hw, hw + 0.015) if side > 0 else (-hw - 0.015, -hw)
            if stripe_style == "line":
                m.box("Stripe", (x0, y0, -hl + 0.2), (x1, y0 + 0.12, hl - 0.2))
            elif stripe_style == "double":
                m.box("Stripe", (x0, y0 - 0.1, -hl + 0.2), (x1, y0 - 0.03, hl - 0.2))
                m.box("Stripe", (x0, y0 + 0.05, -hl + 0.2), (x1, y0 + 0.12, hl - 0.2))
            else:
                z = -hl + 0.3
                k = 0
                while z + 0.2 <= hl - 0.3:
                    yy = y0 + (0.1 if k % 2 else 0.0)
                    m.box("Stripe", (x0, yy, z), (x1, yy + 0.1, z + 0.2))
                    z += 0.2
                    k += 1
    roof_y = top + cab_h
    mid = (cab_f + cab_b) / 2
    if roof == "taxi":
        m.material("Sign", (1.0, 0.95, 0.6), (0.9, 0.8, 0.3))
        m.material("SignText", BLACK)
        m.box("Sign", (-0.35, roof_y, mid - 0.15), (0.35, roof_y + 0.25, mid + 0.15), 0.1)
        for z in (mid + 0.151, mid - 0.16):
            m.box("SignText", (-0.22, roof_y + 0.07, z), (0.22, roof_y + 0.16, z + 0.01))
    elif roof == "police":
        m.material("SirenRed", (0.9, 0.05, 0.05), (1.0, 0.1, 0.1))
        m.material("SirenBlue", (0.05, 0.2, 0.95), (0.1, 0.3, 1.0))
        m.box("Trim", (-0.6, roof_y, mid - 0.15), (0.6, roof_y + 0.06, mid + 0.15))
        m.box("SirenRed", (-0.58, roof_y + 0.06, mid - 0.13), (-0.02, roof_y + 0.2, mid + 0.13))
        m.box("SirenBlue", (0.02, roof_y + 0.06, mid - 0.13), (0.58, roof_y + 0.2, mid + 0.13))
    return m


def police_car():
    m = car((0.95, 0.95, 0.97), "sedan", (0.05, 0.15, 0.6), "line", roof="police")
    m.material("Door", (0.05, 0.15, 0.6))
    for x0, x1 in ((0.9, 0.915), (-0.915, -0.9)):
        m.box("Door", (x0, 0.45, -0.8), (x1, 0.95, 0.7))
    return m


# Figure looks: skin, shirt, trousers (or dress), hair, extra piece, height scale.
FIGURES = {
    "passenger_boy": ((0.9, 0.72, 0.58), (0.2, 0.5, 0.85), (0.25, 0.25, 0.4), (0.35, 0.22, 0.1), "cap", 0.8),
    "passenger_girl": ((0.92, 0.75, 0.62), (0.9, 0.4, 0.6), (0.9, 0.4, 0.6), (0.8, 0.55, 0.2), "skirt", 0.85),
    "passenger_lady": ((0.85, 0.65, 0.5), (0.55, 0.15, 0.3), (0.55, 0.15, 0.3), (0.15, 0.1, 0.08), "dress", 1.0),
    "passenger_spy": ((0.88, 0.7, 0.56), (0.08, 0.08, 0.1), (0.08, 0.08, 0.1), (0.1, 0.1, 0.1), "hat", 1.0),
    "passenger_criminal": ((0.8, 0.62, 0.5), (0.95, 0.5, 0.1), (0.95, 0.5, 0.1), (0.2, 0.15, 0.1), "mask", 1.0),
    "passenger_cop": ((0.75, 0.55, 0.42), (0.15, 0.25, 0.55), (0.1, 0.12, 0.25), (0.1, 0.1, 0.1), "police", 1.0),
    "driver": ((0.85, 0.66, 0.52), (0.95, 0.95, 0.95), (0.2, 0.2, 0.25), (0.25, 0.18, 0.1), "taxi_cap", 1.0),
}


def figure(skin, shirt, legs, hair, extra, s):
    m = Model()
    m.material("Skin", skin)
    m.material("Shirt", shirt)
    m.material("Legs", legs)
    m.material("Hair", hair)
    m.material("Shoes", BLACK)

    def b(mat, lo, hi, taper=0.0):
        m.box(mat, tuple(c * s for c in lo), tuple(c * s for c in hi), taper)

    b("Shoes", (-0.2, 0.0, -0.1), (-0.04, 0.08, 0.14))
    b("Shoes", (0.04, 0.0, -0.1), (0.2, 0.08, 0.14))
    if extra in ("skirt", "dress"):
        b("Legs", (-0.17, 0.08, -0.07), (-0.06, 0.5, 0.07))
        b("Legs", (0.06, 0.08, -0.07), (0.17, 0.5, 0.07))
        b("Skin", (-0.16, 0.08, -0.06), (-0.07, 0.45, 0.06))
        b("Skin", (0.07, 0.08, -0.06), (0.16, 0.45, 0.06))
        low = 0.45 if extra == "skirt" else 0.35
        b("Legs", (-0.28, low, -0.2), (0.28, 0.95, 0.2), 0.45)
    else:
        b("Legs", (-0.2, 0.08, -0.1), (-0.02, 0.9, 0.1))
        b("Legs", (0.02, 0.08, -0.1), (0.2, 0.9, 0.1))
    b("Shirt", (-0.25, 0.9, -0.13), (0.25, 1.45, 0.13))
    b("Shirt", (-0.36, 0.95, -0.07), (-0.25, 1.42, 0.07))
    b("Shirt", (0.25, 0.95, -0.07), (0.36, 1.42, 0.07))
    b("Skin", (-0.35, 0.8, -0.06), (-0.26, 0.95, 0.06))
    b("Skin", (0.26, 0.8, -0.06), (0.35, 0.95, 0.06))
    b("Skin", (-0.06, 1.45, -0.05), (0.06, 1.52, 0.05))
    b("Skin", (-0.13, 1.52, -0.13), (0.13, 1.8, 0.13))
    b("Hair", (-0.14, 1.72, -0.15), (0.14, 1.84, 0.12))
    if extra in ("skirt", "dress"):
        b("Hair", (-0.15, 1.35, -0.16), (0.15, 1.8, -0.06))
    if extra == "cap":
        m.material("Cap", (0.85, 0.15, 0.15))
        b("Cap", (-0.15, 1.8, -0.15), (0.15, 1.88, 0.15))
        b("Cap", (-0.12, 1.8, 0.13), (0.12, 1.83, 0.28))
    elif extra == "hat":
        b("Hair", (-0.22, 1.82, -0.22), (0.22, 1.85, 0.22))
        b("Hair", (-0.14, 1.85, -0.14), (0.14, 2.0, 0.14))
        m.material("Glasses", BLACK)
        b("Glasses", (-0.12, 1.64, 0.13), (0.12, 1.7, 0.145))
    elif extra == "mask":
        m.material("Mask", BLACK)
        b("Mask", (-0.135, 1.62, 0.125), (0.135, 1.7, 0.14))
        m.material("Stripes", (0.1, 0.1, 0.1))
        for y in (1.0, 1.15, 1.3):
            b("Stripes", (-0.255, y, -0.135), (0.255, y + 0.05, 0.135))
    elif extra == "police":
        m.material("Badge", (0.95, 0.8, 0.2))
        b("Hair", (-0.16, 1.8, -0.16), (0.16, 1.9, 0.16))
        b("Hair", (-0.13, 1.8, 0.13), (0.13, 1.82, 0.26))
        b("Badge", (0.08, 1.3, 0.13), (0.16, 1.38, 0.14))
    elif extra == "taxi_cap":
        m.material("Cap", (0.98, 0.8, 0.1))
        b("Cap", (-0.15, 1.8, -0.15), (0.15, 1.88, 0.15))
        b("Cap", (-0.12, 1.8, 0.13), (0.12, 1.83, 0.28))
    return m


def phone():
    m = Model()
    m.material("Case", (0.1, 0.1, 0.12))
    m.material("Screen", (0.3, 0.6, 0.9), (0.2, 0.4, 0.6))
    m.box("Case", (-0.037, 0.0, -0.004), (0.037, 0.155, 0.004))
    m.box("Screen", (-0.033, 0.01, 0.004), (0.033, 0.145, 0.005))
    return m


def coin():
    m = Model()
    m.material("Gold", (1.0, 0.8, 0.15), (0.35, 0.25, 0.0))
    m.material("Rim", (0.85, 0.6, 0.1))
    m.cylinder("Gold", (0, 0, 0), 0.5, 0.06, axis="z", sides=16)
    m.box("Rim", (-0.12, -0.25, 0.06), (0.12, 0.25, 0.08))
    m.box("Rim", (-0.12, -0.25, -0.08), (0.12, 0.25, -0.06))
    return m


def arrow():
    m = Model()
    m.material("Arrow", (0.1, 0.9, 0.2), (0.05, 0.5, 0.1))
    y0, y1 = 0.0, 0.25
    shaft = [(-0.35, -1.0), (0.35, -1.0), (0.35, 0.2), (-0.35, 0.2)]
    head = [(-0.8, 0.2), (0.8, 0.2), (0.0, 1.0)]
    m.box("Arrow", (-0.35, y0, -1.0), (0.35, y1, 0.2))
    top = [(x, y1, z) for x, z in head]
    bot = [(x, y0, z) for x, z in head]
    m.tri("Arrow", top[0], top[2], top[1])
    m.tri("Arrow", bot[0], bot[1], bot[2])
    for a, b in ((0, 1), (1, 2), (2, 0)):
        m.quad("Arrow", bot[a], top[a], top[b], bot[b])
    del shaft
    return m


def tree():
    m = Model()
    m.material("Bark", (0.4, 0.27, 0.15))
    m.material("Leaves", (0.25, 0.55, 0.2))
    m.cylinder("Bark", (0, 1.5, 0), 0.25, 1.5, sides=6)
    m.box("Leaves", (-2.0, 2.6, -2.0), (2.0, 5.4, 2.0), 0.35)
    m.box("Leaves", (-1.4, 5.3, -1.4), (1.4, 6.6, 1.4), 0.5)
    return m


def pine_tree():
    m = Model()
    m.material("Bark", (0.35, 0.22, 0.12))
    m.material("Needles", (0.12, 0.38, 0.2))
    m.cylinder("Bark", (0, 1.0, 0), 0.22, 1.0, sides=6)
    for base, r, h in ((1.5, 2.4, 1.9), (3.4, 1.9, 1.7), (5.0, 1.3, 1.5)):
        m.cylinder("Needles", (0, base + h, 0), r, h, sides=8, top_radius=0)
    return m


def rock():
    m = Model()
    m.material("Stone", (0.5, 0.49, 0.46))
    m.cylinder("Stone", (0, 0.45, 0), 1.0, 0.55, sides=7, top_radius=0.55)
    m.cylinder("Stone", (0.25, 1.1, -0.1), 0.55, 0.2, sides=5, top_radius=0.2)
    return m


def building(floors):
    m = Model()
    m.material("Walls", (0.9, 0.9, 0.9))
    m.material("Windows", (0.18, 0.22, 0.3), (1.0, 0.85, 0.45))
    m.material("Roof", (0.35, 0.35, 0.38))
    fh = 3.5
    h = floors * fh
    m.box("Walls", (-0.5, 0.0, -0.5), (0.5, h, 0.5))
    m.box("Roof", (-0.48, h, -0.48), (0.48, h + 0.4, 0.48))
    cols = 4
    e = 0.004
    for f in range(floors):
        y0, y1 = f * fh + 1.0, f * fh + 2.6
        for c in range(cols):
            a0, a1 = -0.5 + (c + 0.2) / cols, -0.5 + (c + 0.8) / cols
            m.quad("Windows", (a0, y0, 0.5 + e), (a1, y0, 0.5 + e), (a1, y1, 0.5 + e), (a0, y1, 0.5 + e))
            m.quad("Windows", (a1, y0, -0.5 - e), (a0, y0, -0.5 - e), (a0, y1, -0.5 - e), (a1, y1, -0.5 - e))
            m.quad("Windows", (0.5 + e, y0, a1), (0.5 + e, y0, a0), (0.5 + e, y1, a0), (0.5 + e, y1, a1))
            m.quad("Windows", (-0.5 - e, y0, a0), (-0.5 - e, y0, a1), (-0.5 - e, y1, a1), (-0.5 - e, y1, a0))
    return m


def street_light():
    m = Model()
    m.material("Pole", (0.3, 0.3, 0.32))
    m.material("Lamp", (1.0, 0.95, 0.75), (1.0, 0.9, 0.6))
    m.cylinder("Pole", (0, 3.0, 0), 0.08, 3.0, sides=6)
    m.box("Pole", (-0.05, 5.9, 0.0), (0.05, 6.0, 1.4))
    m.box("Lamp", (-0.18, 5.75, 1.1), (0.18, 5.9, 1.5))
    return m


def bridge():
    m = Model()
    m.material("Planks", (0.55, 0.38, 0.22))
    m.material("Beams", (0.38, 0.25, 0.14))
    half, hw = 60.0, 4.0
    # Planks across the deck, a little apart, so the bridge reads as wood from above.
    z = -half
    while z < half:
        m.box("Planks", (-hw, -0.12, z), (hw, 0.0, min(half, z + 0.9)))
        z += 1.0
    m.box("Beams", (-hw, -0.6, -half), (-hw + 0.4, -0.12, half))
    m.box("Beams", (hw - 0.4, -0.6, -half), (hw, -0.12, half))
    for side in (-1, 1):
        x0 = side * hw - (0.15 if side > 0 else -0.15)
        m.box("Beams", (min(x0, side * hw), 0.85, -half), (max(x0, side * hw), 1.0, half))
    z = -half
    while z <= half:
        for side in (-1, 1):
            x = side * (hw - 0.075)
            m.box("Beams", (x - 0.1, 0.0, z - 0.1), (x + 0.1, 1.0, z + 0.1))
        if abs(z) < half - 1:
            for x in (-hw + 0.5, hw - 0.5):
                m.box("Beams", (x - 0.2, -4.0, z - 0.2), (x + 0.2, -0.6, z + 0.2))
        z += 10.0
    return m


def road_tile(junction):
    m = Model()
    m.material("Asphalt", (0.22, 0.22, 0.24))
    m.material("Marking", (0.95, 0.95, 0.92))
    m.quad("Asphalt", (-6, 0, -6), (-6, 0, 6), (6, 0, 6), (6, 0, -6))
    y = 0.02
    if junction:
        for s in range(-5, 5):
            x0 = s * 1.2 + 0.3
            for z0, z1 in ((4.5, 5.8), (-5.8, -4.5)):
                m.quad("Marking", (x0, y, z0), (x0, y, z1), (x0 + 0.6, y, z1), (x0 + 0.6, y, z0))
    else:
        for z0 in (-4.5, 1.5):
            m.quad("Marking", (-0.12, y, z0), (-0.12, y, z0 + 3), (0.12, y, z0 + 3), (0.12, y, z0))
    return m


def game_meshes():
    out = {}
    for n, (paint, stripe, style, shape) in enumerate(TAXIS, start=1):
        out["taxi_%d" % n] = car(paint, shape, stripe, style, roof="taxi")
    out["police_car"] = police_car()
    out["other_car"] = car((0.18, 0.18, 0.2), "sedan", (0.6, 0.05, 0.05), "line")
    out["traffic_car"] = car((0.3, 0.45, 0.75), "hatch")
    # The city's other traffic models (the builder paints each car its own colour).
    out["traffic_sedan"] = car((0.75, 0.15, 0.12), "sedan")
    out["traffic_van"] = car((0.85, 0.85, 0.88), "van")
    out["traffic_wagon"] = car((0.15, 0.35, 0.2), "wagon")
    out["traffic_coupe"] = car((0.35, 0.35, 0.38), "coupe")
    for name, look in FIGURES.items():
        out[name] = figure(*look)
    out["phone"] = phone()
    out["coin"] = coin()
    out["arrow"] = arrow()
    out["tree"] = tree()
    out["pine_tree"] = pine_tree()
    out["rock"] = rock()
    for name, floors in (("building_low", 3), ("building_mid", 6), ("building_tall", 10), ("building_tower", 16)):
        out[name] = building(floors)
    out["street_light"] = street_light()
    out["bridge"] = bridge()
    out["road_straight"] = road_tile(False)
    out["road_junction"] = road_tile(True)
    return out


def main():
    for name, model in game_meshes().items():
        doc, data = model.doc(name)
        write_glb(HERE / (name + ".glb"), doc, data)
    cube_doc, cube_data = cube()
    write_gltf_embedded(HERE / "cube.gltf", cube_doc, cube_data)
    write_glb(HERE / "cube.glb", cube_doc, cube_data)
    quad_doc, quad_data = quad_two_materials()
    write_gltf_with_side_buffer(HERE / "quad_two_materials.gltf", quad_doc, quad_data)
    (HERE / "textures").mkdir(exist_ok=True)
    white, grey = (240, 240, 240), (60, 60, 60)
    write_png(HERE / "textures" / "checker.png", 2, 2, [white + grey, grey + white])


if __name__ == "__main__":
    main()
