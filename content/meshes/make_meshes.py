#!/usr/bin/env python3
"""Writes the small test meshes of this folder. Run from anywhere: python3 content/meshes/make_meshes.py

cube.gltf            a unit cube centred on the origin, one red material, buffer embedded as base64
cube.glb             the same cube as a binary file
quad_two_materials.gltf (+ .bin)
                     a 2 m x 1 m upright quad standing on the ground (its node lifts it by 0.5 m), left half
                     painted with a texture, right half lit windows (emissive); no normals in the file
textures/checker.png the 2 x 2 texture the quad's paint names
"""

import base64
import json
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


def main():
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
