#!/usr/bin/env python3
"""Writes the parking chapter. Run from anywhere: python3 content/world/make_parking.py

world/parking.json   the walled lot: ground, walls, painted bays, parked-car and street-light props, the sun
roads/parking.json   the lot's driving lines (the aisle and one lane into each level's bay) for the autopilot
levels/parking.json  ten parking levels (spawn, bay with its corner volumes, obstacles) and the chapter's barrier,
                     gates and bird (read by src/scenes/parking_builder.cpp)

No randomness: a rerun gives the same files. Positions in metres, y up, yaw in degrees about +y, 0 facing +z.
"""

import json
import math
from pathlib import Path

HERE = Path(__file__).resolve().parent
CONTENT = HERE.parent

# The aisle runs along x at z = 0; each level's lane leaves it northwards to its bay.
LANE_X = [-90 + 20 * i for i in range(10)]
BAY_Z = 22.0
AISLE_ENDS = (-112.0, 112.0)
LOT = {"x": (-125.0, 125.0), "z": (-45.0, 50.0)}
WALL_H = 1.6


def r(v):
    return round(v, 3)


def bay_angle(n):
    """The yaw of level n's bay (degrees): most bays face north off the aisle, three lie at an angle."""
    return PLAN[n - 1].get("angle", 0.0)


def bay_centre(n):
    """The world (x, z) of level n's bay centre: at the end of its lane unless its plan puts it elsewhere."""
    x = LANE_X[n - 1]
    at = PLAN[n - 1].get("centre")
    return (x + at[0], at[1]) if at else (float(x), BAY_Z)


def in_bay(x, angle, dx, dz, centre=None):
    """The world (x, z) of a point `dx` right and `dz` ahead of the centre of a bay (by default the one at the end of
    lane x), in the bay's frame (ahead: into the bay, away from its entry)."""
    cx, cz = centre if centre else (x, BAY_Z)
    a = math.radians(angle)
    return cx + dx * math.cos(a) + dz * math.sin(a), cz - dx * math.sin(a) + dz * math.cos(a)


APPROACH = 10.0  # metres before an angled bay where its lane turns in along the bay's axis


def world():
    boxes, props = [], []
    x0, x1 = LOT["x"]
    z0, z1 = LOT["z"]
    walls = [
        ((0.0, WALL_H / 2, z0), (x1 - x0, WALL_H, 0.6)),
        ((0.0, WALL_H / 2, z1), (x1 - x0, WALL_H, 0.6)),
        ((x0, WALL_H / 2, (z0 + z1) / 2), (0.6, WALL_H, z1 - z0)),
        ((x1, WALL_H / 2, (z0 + z1) / 2), (0.6, WALL_H, z1 - z0)),
    ]
    for centre, size in walls:
        boxes.append({"center": [r(c) for c in centre], "size": [r(s) for s in size]})
        props.append({"mesh": "meshes/cube", "position": [r(c) for c in centre], "scale": [r(s) for s in size],
                      "color": [0.55, 0.55, 0.58]})
    # The lot's asphalt, kerbs along its walls and grass round it, drawn (the ground box only collides).
    props.append({"mesh": "meshes/cube", "position": [r((x0 + x1) / 2), -0.011, r((z0 + z1) / 2)],
                  "scale": [r(x1 - x0), 0.02, r(z1 - z0)], "color": [0.24, 0.24, 0.26]})
    props.append({"mesh": "meshes/cube", "position": [r((x0 + x1) / 2), -0.04, r((z0 + z1) / 2)],
                  "scale": [r(x1 - x0 + 400), 0.02, r(z1 - z0 + 400)], "color": [0.33, 0.5, 0.27]})
    for centre, size in walls:
        cx, _, cz = centre
        sx, _, sz = size
        props.append({"mesh": "meshes/cube", "position": [r(cx), 0.06, r(cz)],
                      "scale": [r(sx + 1.2 if sx > 1 else 1.6), 0.12, r(sz + 1.2 if sz > 1 else 1.6)],
                      "color": [0.62, 0.6, 0.56]})
    # Painted lines: both sides of every bay and the aisle's edges.
    for n, x in enumerate(LANE_X, start=1):
        angle, centre = bay_angle(n), bay_centre(n)
        for side in (-1.9, 1.9):
            px, pz = in_bay(x, angle, side, 0.0, centre)
            props.append({"mesh": "meshes/cube", "position": [r(px), 0.01, r(pz)], "yaw": angle,
                          "scale": [0.12, 0.02, 6.0], "color": [0.95, 0.95, 0.95]})
        px, pz = in_bay(x, angle, 0.0, 3.0, centre)
        props.append({"mesh": "meshes/cube", "position": [r(px), 0.01, r(pz)], "yaw": angle,
                      "scale": [3.9, 0.02, 0.12], "color": [0.95, 0.95, 0.95]})
        if PLAN[n - 1].get("kerb"):
            # A parallel bay's kerb: a raised strip along its far side, drawn only (the cones on it are the fault).
            px, pz = in_bay(x, angle, -2.9, 0.0, centre)
            props.append({"mesh": "meshes/cube", "position": [r(px), 0.07, r(pz)], "yaw": angle,
                          "scale": [0.35, 0.14, 19.0], "color": [0.62, 0.6, 0.56]})
    for z in (-4.5, 4.5):
        props.append({"mesh": "meshes/cube", "position": [0.0, 0.01, z], "scale": [224.0, 0.02, 0.15],
                      "color": [0.95, 0.85, 0.2]})
    # A row of parked cars along the south wall, solid, well off the aisle.
    for i in range(16):
        x = -105 + 14 * i
        props.append({"mesh": "meshes/other_car", "position": [r(x), 0.0, -38.0], "yaw": 0})
        boxes.append({"center": [r(x), 0.75, -38.0], "size": [1.8, 1.1, 4.4]})
    for x in (-100, -50, 0, 50, 100):
        props.append({"mesh": "meshes/street_light", "position": [float(x), 0.0, 40.0], "yaw": 180})
    return {
        "roadNetwork": "roads/parking",
        "sun": {"rotation": [50, 135, 0], "color": [1.0, 0.96, 0.9], "intensity": 1.0},
        "ambient": [0.45, 0.45, 0.47],
        "ground": {"center": [0.0, -0.5, r((z0 + z1) / 2)], "size": [r(x1 - x0 + 10), 1.0, r(z1 - z0 + 10)]},
        "boxes": boxes,
        "props": props,
    }


def roads():
    xs = [AISLE_ENDS[0]] + LANE_X + [AISLE_ENDS[1]]
    nodes = [[x, 0.0, 0.0] for x in xs]
    two_way = [[i, i + 1] for i in range(len(xs) - 1)]
    for k, x in enumerate(LANE_X):
        angle = bay_angle(k + 1)
        if PLAN[k].get("approach"):
            # A bay reached by its own approach (along the kerb, backing in, a winding way) has no line of its own.
            continue
        if angle:
            # An angled bay's lane turns in along the bay's axis, so that a car arrives lined up with it.
            ax, az = in_bay(x, angle, 0.0, -APPROACH)
            nodes.append([r(ax), 0.0, r(az)])
            two_way.append([k + 1, len(nodes) - 1])
            nodes.append([float(x), 0.0, BAY_Z])
            two_way.append([len(nodes) - 2, len(nodes) - 1])
        else:
            nodes.append([float(x), 0.0, BAY_Z])
            two_way.append([k + 1, len(nodes) - 1])
    return {"nodes": nodes, "twoWay": two_way}


def cone(x, z):
    return {"kind": "cone", "position": [r(x), 0.0, r(z)]}


def crate(x, z, yaw=0):
    return {"kind": "crate", "position": [r(x), 0.0, r(z)], "yaw": yaw}


def car(x, z, yaw=0):
    return {"kind": "car", "position": [r(x), 0.0, r(z)], "yaw": yaw}


def angled(x, angle, things):
    """Obstacles given round a north-facing bay of lane x (x +-dx, BAY_Z + dz), turned with the bay to `angle`."""
    out = []
    for t in things:
        px, pz = in_bay(x, angle, t["position"][0] - x, t["position"][2] - BAY_Z)
        moved = dict(t, position=[r(px), 0.0, r(pz)])
        if t["kind"] != "cone":
            moved["yaw"] = r(t.get("yaw", 0) + angle)
        out.append(moved)
    return out


# Per level: where the taxi starts (metres along the aisle from its lane, negative: west of it; the heading),
# the bay's width and corner-volume size (smaller is stricter), and the obstacles round the lane and the bay.
PLAN = [
    # 1: straight along the aisle, a wide bay, two cones beyond it.
    dict(start=-25, yaw=90, width=3.6, corner=1.6,
         obstacles=lambda x: [cone(x - 1.6, BAY_Z + 4.2), cone(x + 1.6, BAY_Z + 4.2), crate(x + 7, BAY_Z - 6)]),
    # 2: from farther off, cones along the bay's sides.
    dict(start=-35, yaw=90, width=3.4, corner=1.5,
         obstacles=lambda x: [cone(x - 2.4, BAY_Z - 1), cone(x + 2.4, BAY_Z - 1), cone(x - 2.4, BAY_Z + 2),
                              cone(x + 2.4, BAY_Z + 2), crate(x, BAY_Z + 4.6)]),
    # 3: from the east into a bay at 30 degrees, crates at its far end.
    dict(start=25, yaw=-90, width=3.4, corner=1.4, angle=30.0,
         obstacles=lambda x: [crate(x - 1.5, BAY_Z + 4.4), crate(x + 1.5, BAY_Z + 4.4, 15), cone(x - 2.4, BAY_Z),
                              cone(x + 2.4, BAY_Z)]),
    # 4: a gate on the lane, cars parked in the bays either side.
    dict(start=-30, yaw=90, width=3.2, corner=1.4,
         obstacles=lambda x: [car(x - 3.9, BAY_Z), car(x + 3.9, BAY_Z), cone(x, BAY_Z + 4.4)]),
    # 5: parallel parking: a bay along the kerb north of the aisle, in line between two parked cars, cones on the
    # kerb; the way in leaves the aisle behind the rear car and slants in.
    dict(start=-28, yaw=90, width=3.0, corner=1.6, angle=90.0, centre=(0.0, 7.2), kerb=True,
         objective="Park parallel to the kerb between the two cars",
         approach=[(-12.0, 2.6), (-2.2, 6.6)],
         obstacles=lambda x: [car(x - 11.0, 7.2, 90), car(x + 11.0, 7.2, 90), cone(x - 3.0, 9.9), cone(x, 9.9),
                              cone(x + 3.0, 9.9)]),
    # 6: a bay at 45 degrees the other way, between two cars, cones flanking its approach.
    dict(start=-30, yaw=90, width=3.0, corner=1.3, angle=-45.0,
         obstacles=lambda x: [cone(x - 2.3, BAY_Z - 7), cone(x + 2.3, BAY_Z - 7), cone(x - 2.2, BAY_Z - 3),
                              cone(x + 2.2, BAY_Z - 3), car(x - 3.8, BAY_Z), car(x + 3.8, BAY_Z),
                              crate(x, BAY_Z + 4.2)]),
    # 7: from the east with a gate, a narrower bay between two cars.
    dict(start=30, yaw=-90, width=3.0, corner=1.2,
         obstacles=lambda x: [car(x - 3.6, BAY_Z), car(x + 3.6, BAY_Z), cone(x - 2.2, BAY_Z - 6),
                              cone(x + 2.2, BAY_Z - 6), crate(x - 1.2, BAY_Z + 4.2), crate(x + 1.2, BAY_Z + 4.2)]),
    # 8: reversing: a bay off the aisle between two cars, its back against crates; counted only facing out, so the
    # taxi drives past and backs in round the corner.
    dict(start=-25, yaw=90, width=3.6, corner=2.0, centre=(0.0, 8.0), facing="out",
         objective="Reverse into the bay between the cars, facing out",
         approach=[(1.0, 0.8), (7.8, 2.2)],
         obstacles=lambda x: [car(x - 4.2, 8.0), car(x + 4.2, 8.0), crate(x - 1.0, 12.5), crate(x + 1.0, 12.5)]),
    # 9: a long approach, a gate, a tight bay boxed in.
    dict(start=-40, yaw=90, width=2.8, corner=1.1,
         obstacles=lambda x: [car(x - 3.5, BAY_Z), car(x + 3.5, BAY_Z), cone(x - 2.1, BAY_Z - 3),
                              cone(x + 2.1, BAY_Z - 3), cone(x - 2.1, BAY_Z - 6), cone(x + 2.1, BAY_Z - 6),
                              crate(x - 1.2, BAY_Z + 4.0), crate(x + 1.2, BAY_Z + 4.0)]),
    # 10: a winding approach: up past the end of a crate wall, across to the west and back to the bay's line between
    # two rows of cones, then into a narrow bay between two cars.
    dict(start=25, yaw=90, width=2.8, corner=1.2,
         objective="Wind past the crates and the cones into the narrow bay",
         approach=[(5.0, 7.0), (-1.0, 11.0), (0.0, 14.5)],
         obstacles=lambda x: [crate(x - 3.5, 7.0), crate(x - 2.5, 7.0), crate(x - 1.5, 7.0), crate(x - 0.5, 7.0),
                              crate(x + 0.5, 7.0), cone(x + 3.0, 15.5), cone(x + 4.5, 15.5), cone(x + 6.0, 15.5),
                              cone(x - 5.5, 15.0), cone(x - 7.0, 15.0), car(x - 3.6, BAY_Z), car(x + 3.6, BAY_Z),
                              crate(x, BAY_Z + 4.1)]),
]
GATED = (4, 7, 9)


def levels():
    out = []
    for n, plan in enumerate(PLAN, start=1):
        x = LANE_X[n - 1]
        cx, cz = bay_centre(n)
        bay = {"position": [r(cx), 0.0, r(cz)], "yaw": bay_angle(n), "size": [plan["width"], 2.0, 6.0],
               "corner": plan["corner"]}
        if plan.get("facing"):
            bay["facing"] = plan["facing"]
        level = {
            "objective": plan.get("objective", "Park squarely in the marked bay without touching anything"),
            "spawn": {"position": [r(x + plan["start"]), 0.4, 0.0], "yaw": plan["yaw"]},
            "bay": bay,
            # Obstacles of a bay with its own approach are placed as they stand; the others turn with the bay.
            "obstacles": plan["obstacles"](x) if plan.get("approach") else angled(x, bay_angle(n), plan["obstacles"](x)),
        }
        if plan.get("approach"):
            level["approach"] = [[r(x + dx), 0.0, r(z)] for dx, z in plan["approach"]]
        out.append(level)
    gates = [{"position": [float(LANE_X[n - 1]), 0.0, 9.0], "yaw": 0, "size": [6.0, 2.5, 3.0]} for n in GATED]
    return {
        "levels": out,
        "barriers": [{"position": [-104.0, 0.0, 0.0], "yaw": 90, "size": [9.0, 2.5, 4.0]},
                     {"position": [104.0, 0.0, 0.0], "yaw": 90, "size": [9.0, 2.5, 4.0]}],
        "gates": gates,
        "birds": [{"position": [0.0, 5.0, 40.0], "auto": True, "speed": 9.0,
                   "path": [[0.0, 8.0, 30.0], [10.0, 14.0, 10.0], [30.0, 20.0, -10.0], [60.0, 26.0, -30.0]]}],
    }


def write(path, data):
    path.write_text(json.dumps(data, indent=1) + "\n")


def main():
    write(CONTENT / "world" / "parking.json", world())
    write(CONTENT / "roads" / "parking.json", roads())
    write(CONTENT / "levels" / "parking.json", levels())


if __name__ == "__main__":
    main()
