#!/usr/bin/env python3
"""Draws the level cards' pictures from the levels' own data: the roads round the level, the taxi's start, the coins'
line and the fare's pickup and drop-off (a parking level: its bay and obstacles), north up as on the full map.

Writes levels/<mode>_<level>.svg and, through rsvg-convert (Debian's librsvg2-bin), levels/<mode>_<level>.png
beside this script; both are committed so the build needs neither. Run it again after changing a level or a road.
"""
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.dirname(HERE)
WIDTH, HEIGHT = 560, 350  # twice the card's picture box, so it stays sharp at 1080 lines
MARGIN = 0.18             # of the framed span, round the level's points
# Metres: a level whose points lie close together still shows its streets (a parking level, its lane and bays).
MIN_SPAN = {"ride": 90.0, "offroad": 90.0, "parking": 40.0}

MODES = {"ride": "city", "offroad": "offroad", "parking": "parking"}


def load(rel):
    with open(os.path.join(CONTENT, rel), encoding="utf-8") as f:
        return json.load(f)


def xz(p):
    return float(p[0]), float(p[2])


def points_of(mode, level):
    if mode == "parking":
        pts = [xz(level["spawn"]["position"]), xz(level["bay"]["position"])]
        pts += [xz(o["position"]) for o in level.get("obstacles", [])]
        return pts
    pts = [xz(level["spawn"]["position"])]
    pts += [xz(p["position"]) for p in level.get("pickups", [])]
    pts += [xz(p["position"]) for p in level.get("dropoffs", [])]
    pts += [xz(c) for c in level.get("coins", [])]
    return pts


class Frame:
    """World (x, z) to picture pixels: the points' box with a margin, widened to the picture's shape."""

    def __init__(self, pts, min_span):
        xs, zs = [p[0] for p in pts], [p[1] for p in pts]
        cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
        span_x = max(max(xs) - min(xs), min_span) * (1 + 2 * MARGIN)
        span_z = max(max(zs) - min(zs), min_span) * (1 + 2 * MARGIN)
        self.scale = min(WIDTH / span_x, HEIGHT / span_z)
        self.cx, self.cz = cx, cz

    def __call__(self, p):
        return WIDTH / 2 + (p[0] - self.cx) * self.scale, HEIGHT / 2 - (p[1] - self.cz) * self.scale


def svg_for(mode, level, roads):
    f = Frame(points_of(mode, level), MIN_SPAN[mode])
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" viewBox="0 0 {WIDTH} {HEIGHT}">',
           f'<rect width="{WIDTH}" height="{HEIGHT}" rx="28" fill="#2f5d3a"/>']
    nodes = [xz(n) for n in roads["nodes"]]
    road_px = max(6.0, 9.0 * f.scale)
    lines = []
    for a, b in roads.get("twoWay", []) + roads.get("oneWay", []):
        (x1, y1), (x2, y2) = f(nodes[a]), f(nodes[b])
        lines.append(f'M{x1:.1f} {y1:.1f}L{x2:.1f} {y2:.1f}')
    if lines:
        out.append(f'<path d="{" ".join(lines)}" stroke="#4a4d55" stroke-width="{road_px:.1f}" '
                   'stroke-linecap="round" fill="none"/>')
        out.append(f'<path d="{" ".join(lines)}" stroke="#d9d9d0" stroke-width="1.5" stroke-dasharray="8 10" '
                   'fill="none" opacity="0.55"/>')
    if mode == "parking":
        bay = level["bay"]
        bx, by = f(xz(bay["position"]))
        w, d = bay["size"][0] * f.scale, bay["size"][2] * f.scale
        yaw = float(bay.get("yaw", 0))
        out.append(f'<rect x="{bx - w / 2:.1f}" y="{by - d / 2:.1f}" width="{w:.1f}" height="{d:.1f}" '
                   f'transform="rotate({yaw:.1f} {bx:.1f} {by:.1f})" fill="#2aa84a" fill-opacity="0.35" '
                   'stroke="#ffffff" stroke-width="4"/>')
        for o in level.get("obstacles", []):
            ox, oy = f(xz(o["position"]))
            if o.get("kind") == "cone":
                out.append(f'<circle cx="{ox:.1f}" cy="{oy:.1f}" r="{max(5.0, 0.6 * f.scale):.1f}" fill="#ff7a1a"/>')
            else:
                s = max(10.0, 1.2 * f.scale)
                out.append(f'<rect x="{ox - s / 2:.1f}" y="{oy - s / 2:.1f}" width="{s:.1f}" height="{s:.1f}" '
                           'fill="#a8743c" stroke="#5b3a17" stroke-width="2"/>')
    else:
        for c in level.get("coins", []):
            px, py = f(xz(c))
            out.append(f'<circle cx="{px:.1f}" cy="{py:.1f}" r="4" fill="#ffd23a"/>')
        for p in level.get("dropoffs", []):
            px, py = f(xz(p["position"]))
            out.append(f'<circle cx="{px:.1f}" cy="{py:.1f}" r="17" fill="#e8473b" stroke="#ffffff" stroke-width="4"/>')
        for p in level.get("pickups", []):
            px, py = f(xz(p["position"]))
            out.append(f'<circle cx="{px:.1f}" cy="{py:.1f}" r="17" fill="#2aa84a" stroke="#ffffff" stroke-width="4"/>')
    sx, sy = f(xz(level["spawn"]["position"]))
    yaw = float(level["spawn"].get("yaw", 0))
    # The taxi's arrow, pointing along its heading (yaw 0 is north, clockwise seen from above).
    out.append(f'<path d="M0 -20L14 14L0 6L-14 14Z" fill="#ffc21a" stroke="#1b1b1b" stroke-width="3" '
               f'transform="translate({sx:.1f} {sy:.1f}) rotate({yaw:.1f})"/>')
    out.append('</svg>')
    return "\n".join(out) + "\n"


def main():
    rsvg = shutil.which("rsvg-convert")
    if not rsvg:
        sys.exit("make_level_pictures.py: rsvg-convert not found (apt-get install librsvg2-bin)")
    out_dir = os.path.join(HERE, "levels")
    os.makedirs(out_dir, exist_ok=True)
    count = 0
    for mode, roads_name in MODES.items():
        roads = load(f"roads/{roads_name}.json")
        for i, level in enumerate(load(f"levels/{mode}.json")["levels"]):
            name = f"{mode}_{i + 1}"
            svg = os.path.join(out_dir, name + ".svg")
            with open(svg, "w", encoding="utf-8") as f:
                f.write(svg_for(mode, level, roads))
            subprocess.run([rsvg, "--format=png", f"--output={os.path.join(out_dir, name + '.png')}", svg], check=True)
            count += 1
    print(f"make_level_pictures.py: {count} pictures written to {out_dir}")


if __name__ == "__main__":
    main()
