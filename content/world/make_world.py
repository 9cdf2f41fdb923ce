#!/usr/bin/env python3
"""Writes the two chapters' worlds, road networks and levels. Run from anywhere: python3 content/world/make_world.py

world/city.json, world/offroad.json   static world, sun, traffic paths, pedestrian spots (read by world_builder)
roads/city.json, roads/offroad.json   the road networks the AI driver and the autopilot route over
levels/ride.json, levels/offroad.json ten levels per chapter
meshes/city_roads.glb, meshes/offroad_terrain.glb, meshes/offroad_tracks.glb
                                      the merged ground geometry, made with the writers of meshes/make_meshes.py

Everything is derived from a fixed seed, so a rerun gives the same files. Positions in metres, y up, yaw in degrees
about +y with 0 facing +z; a car's right is +x when it faces +z.
"""

import heapq
import json
import math
import random
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
CONTENT = HERE.parent
sys.path.insert(0, str(CONTENT / "meshes"))
import make_meshes as mm  # noqa: E402

ROAD_WIDTH = 12.0
LANE = 3.0  # centre of the right lane from the road's centre line
SIDEWALK = 4.0
TURN_AROUND = 25.0  # the road network's cost of a turn on the spot

# The city's road lines: inside the map camera's clamp box (x -937..27, z -152..753).
CITY_X = [-920 + 117.5 * i for i in range(9)]
CITY_Z = [-140 + 111.25 * j for j in range(9)]

# The offroad area lies east of the city, well apart from it.
OFF_X0, OFF_Z0, OFF_CELL, OFF_N = 400.0, -300.0, 15.0, 81
LAKE_C = (1000.0, 300.0)
LAKE_R = (42.0, 140.0)
WATER_Y = -0.8
BRIDGE_Y = 0.65  # top of the deck
BRIDGE_X = (940.0, 1060.0)


def r2(v):
    return round(v, 2)


def p3(p):
    return [r2(p[0]), r2(p[1]), r2(p[2])]


def yaw_of(d):
    return r2(math.degrees(math.atan2(d[0], d[2])) % 360.0)


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def length(a):
    return math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])


def norm(a):
    n = length(a)
    return (a[0] / n, a[1] / n, a[2] / n)


def right_of(d):
    # The right of a heading: +x for +z.
    return norm((d[2], 0.0, -d[0]))


# ---- road graph helpers (shared by both chapters) ----

class Graph:
    def __init__(self, nodes, edges):
        self.nodes = nodes
        self.edges = edges
        self.adj = {i: [] for i in range(len(nodes))}
        for k, (a, b) in enumerate(edges):
            self.adj[a].append((b, k))
            self.adj[b].append((a, k))

    def point(self, edge, t):
        a, b = self.edges[edge]
        pa, pb = self.nodes[a], self.nodes[b]
        return add(pa, mul(sub(pb, pa), t))

    def edge_len(self, edge):
        a, b = self.edges[edge]
        return length(sub(self.nodes[b], self.nodes[a]))

    def dijkstra(self, seeds):
        dist = {i: math.inf for i in self.adj}
        prev = {}
        heap = []
        for node, cost in seeds:
            if cost < dist[node]:
                dist[node] = cost
                heapq.heappush(heap, (cost, node))
        while heap:
            d, n = heapq.heappop(heap)
            if d > dist[n]:
                continue
            for m, k in self.adj[n]:
                nd = d + self.edge_len(k)
                if nd < dist[m]:
                    dist[m] = nd
                    prev[m] = n
                    heapq.heappush(heap, (nd, m))
        return dist, prev

    def route(self, start, toward, end):
        """Shortest drive from (edge, t) facing its `toward` node (0: node a, 1: node b) to (edge, t).
        Returns (length, polyline, heading at the end)."""
        se, st = start
        ee, et = end
        a, b = self.edges[se]
        sp, ep = self.point(se, st), self.point(ee, et)
        ahead, behind = (b, a) if toward == 1 else (a, b)
        seeds = [(ahead, length(sub(self.nodes[ahead], sp))),
                 (behind, length(sub(self.nodes[behind], sp)) + TURN_AROUND)]
        best = (math.inf, None)
        if se == ee:
            ahead_t = et > st if toward == 1 else et < st
            direct = length(sub(ep, sp)) + (0 if ahead_t else TURN_AROUND)
            best = (direct, [sp, ep])
        dist, prev = self.dijkstra(seeds)
        c, d = self.edges[ee]
        for node in (c, d):
            total = dist[node] + length(sub(ep, self.nodes[node]))
            if total < best[0]:
                chain = [node]
                while chain[-1] in prev:
                    chain.append(prev[chain[-1]])
                chain.reverse()
                best = (total, [sp] + [self.nodes[n] for n in chain] + [ep])
        total, line = best
        return total, line

    def json(self):
        return {"nodes": [p3(n) for n in self.nodes], "twoWay": [[a, b] for a, b in self.edges]}


def along(line, dist):
    """The point `dist` metres along a polyline and the heading there."""
    for i in range(len(line) - 1):
        seg = sub(line[i + 1], line[i])
        n = length(seg)
        if n < 1e-6:
            continue
        if dist <= n or i == len(line) - 2:
            return add(line[i], mul(seg, min(dist, n) / n)), norm(seg)
        dist -= n
    return line[-1], (0.0, 0.0, 1.0)


def poly_len(line):
    return sum(length(sub(line[i + 1], line[i])) for i in range(len(line) - 1))


def edge_heading(g, edge, toward):
    a, b = g.edges[edge]
    d = sub(g.nodes[b], g.nodes[a])
    return norm(d if toward == 1 else mul(d, -1))


# ---- levels ----

CITY_PLACES = ["the mall", "the train station", "the city hospital", "the museum", "the central park",
               "the stadium", "the airport bus stop", "the old harbour", "the university", "the cinema",
               "the town hall", "the bakery on Main Street"]
OFF_PLACES = ["the lake cabin", "the campsite", "the lumber mill", "the fishing pier", "the ranger station",
              "the farmhouse", "the old quarry", "the hilltop view point", "the mountain lodge", "the bridge"]

# Kind, number of passengers, whether the first pickup is in a hurry.
LEVEL_PLAN = [("customer", 1, False), ("customer", 1, True), ("spy", 1, False), ("customer", 1, False),
              ("criminal", 1, False), ("customer", 2, False), ("cop", 1, False), ("customer", 1, False),
              ("spy", 1, False), ("criminal", 1, False)]


def level_text(kind, place, place2, rng, count):
    her = rng.choice(["her", "him"])
    if kind == "customer" and count == 2:
        return "Pick up two passengers: drive the first to %s and the second to %s" % (place, place2)
    if kind == "customer":
        return "Pick up the passenger and drive %s to %s" % (her, place)
    if kind == "spy":
        return "Pick up the spy and follow the car to %s without being seen" % place
    if kind == "criminal":
        return "Pick up the criminal and escape the police to %s" % place
    return "Pick up the cop and ram the criminal's car five times"


def pick_point(g, rng, start, toward, lo, hi, avoid):
    """A point mid-way along some road whose shortest drive from `start` lies in [lo, hi]."""
    candidates = []
    for e in range(len(g.edges)):
        if g.edge_len(e) < 20:
            continue
        for t in (0.35, 0.5, 0.65):
            p = g.point(e, t)
            if any(length(sub(p, q)) < 60 for q in avoid):
                continue
            total, line = g.route(start, toward, (e, t))
            if lo <= total <= hi:
                candidates.append(((e, t), total, line))
    if not candidates:
        raise SystemExit("no road point between %d and %d m" % (lo, hi))
    return candidates[rng.randrange(len(candidates))]


def arrival(g, end, line):
    """Where a drive ends: (edge, t) and the node it faces on that edge."""
    e, t = end
    _, heading = along(line, poly_len(line))
    return (e, t), (1 if sum(x * y for x, y in zip(heading, edge_heading(g, e, 1))) > 0 else 0)


# Metres along the road from the pickup to where the second car of a spy or cop level starts.
OTHER_CAR_AHEAD = 30.0


def make_levels(g, rng, places, inside, ground, other_paces=None):
    """`other_paces`: level number -> the second car's pace on straights (km/h), for levels whose long straight
    tracks would let a car at the usual pace get away from a careful driver."""
    def on_ground(p, lift=0.0):
        return (p[0], ground(p[0], p[2]) + lift, p[2])

    levels = []
    for n, (kind, count, hurry) in enumerate(LEVEL_PLAN):
        while True:
            e = rng.randrange(len(g.edges))
            if g.edge_len(e) < 30:
                continue
            spawn_t = rng.choice((0.3, 0.4, 0.6, 0.7))
            toward = rng.randrange(2)
            sp = g.point(e, spawn_t)
            if inside(sp):
                break
        start, facing = (e, spawn_t), toward
        heading = edge_heading(g, e, toward)
        route = []
        pickups, dropoffs = [], []
        avoid = [sp]
        for _ in range(count):
            pick, _, line1 = pick_point(g, rng, start, facing, 175, 370, avoid)
            route.append(line1)
            at, face = arrival(g, pick, line1)
            pickups.append(g.point(*pick))
            avoid.append(pickups[-1])
            drop, _, line2 = pick_point(g, rng, at, face, 230, 570, avoid)
            route.append(line2)
            start, facing = arrival(g, drop, line2)
            dropoffs.append(g.point(*drop))
            avoid.append(dropoffs[-1])
        if kind == "criminal":
            # The police car comes from behind: on the way to the pickup, 60 m before it.
            total = poly_len(route[0])
            other, oh = along(route[0], max(0.0, total - 60))
        else:
            # The spy's or the criminal's car waits ahead on the way to the drop-off, well inside the taxi's 60 m
            # sight zone and outside its 12 m danger zone, so that the chase starts with the car in view.
            other, oh = along(route[1], min(OTHER_CAR_AHEAD, poly_len(route[1])))
        coins = []
        full = [p for line in route for p in line]
        total = poly_len(full)
        count_coins = max(20, min(60, int(total / 25)))
        step = total / (count_coins + 1)
        for i in range(count_coins):
            p, h = along(full, step * (i + 1))
            if any(length(sub(p, q)) < 10 for q in pickups + dropoffs):
                p, h = along(full, step * (i + 1) + 12)
            c = add(p, mul(right_of(h), 2.5))
            coins.append(p3(on_ground(c, 0.8)))
        place = places[n % len(places)]
        place2 = places[(n + 5) % len(places)]
        levels.append({
            "isCustomer": kind == "customer", "isCriminal": kind == "criminal", "isSpy": kind == "spy",
            "isCop": kind == "cop", "numOfCustomer": count,
            "levelText": level_text(kind, place, place2, rng, count),
            "spawn": {"position": p3(on_ground(sp)), "yaw": yaw_of(heading)},
            "pickups": [{"position": p3(on_ground(p)), "inHurry": hurry and i == 0} for i, p in enumerate(pickups)],
            "dropoffs": [{"position": p3(on_ground(p))} for p in dropoffs],
            "otherStart": {"position": p3(on_ground(other)), "yaw": yaw_of(oh)},
            "coins": coins,
        })
        if other_paces and n + 1 in other_paces:
            levels[-1]["otherCruiseKmh"] = other_paces[n + 1]
    return {"levels": levels}


# ---- city ----

def city_graph():
    nodes = [(x, 0.0, z) for z in CITY_Z for x in CITY_X]
    nx = len(CITY_X)
    edges = []
    for j in range(len(CITY_Z)):
        for i in range(nx):
            k = j * nx + i
            if i + 1 < nx:
                edges.append((k, k + 1))
            if j + 1 < len(CITY_Z):
                edges.append((k, k + nx))
    return Graph(nodes, edges)


class MeshParts:
    """Triangles grouped by material, written as one glTF with one primitive per material (and per 60,000
    vertices)."""

    def __init__(self):
        self.parts = {}

    def quad(self, material, a, b, c, d):
        pos, idx = self.parts.setdefault(material, ([], []))
        base = len(pos)
        pos.extend([a, b, c, d])
        idx.extend([base, base + 1, base + 2, base, base + 2, base + 3])

    def flat(self, material, x0, z0, x1, z1, y):
        # Counter-clockwise seen from above.
        self.quad(material, (x0, y, z0), (x0, y, z1), (x1, y, z1), (x1, y, z0))

    def tri(self, material, a, b, c):
        pos, idx = self.parts.setdefault(material, ([], []))
        base = len(pos)
        pos.extend([a, b, c])
        idx.extend([base, base + 1, base + 2])

    def write(self, path, colors, emissive=None):
        buf = mm.BufferBuilder()
        primitives, materials = [], []
        for name, (pos, idx) in self.parts.items():
            materials.append({"name": name, "pbrMetallicRoughness": {"baseColorFactor": list(colors[name]) + [1.0]}})
            if emissive and name in emissive:
                materials[-1]["emissiveFactor"] = emissive[name]
            # Chunks of whole quads and triangles small enough for 16-bit indices.
            start = 0
            while start < len(idx):
                end = min(len(idx), start + 60000)
                chunk = idx[start:end]
                lo = min(chunk)
                hi = max(chunk)
                pts = [tuple(round(c, 3) for c in p) for p in pos[lo:hi + 1]]
                primitives.append({
                    "attributes": {"POSITION": buf.add_positions(pts)},
                    "indices": buf.add_indices([i - lo for i in chunk]), "material": len(materials) - 1})
                start = end
        doc = {
            "asset": {"version": "2.0", "generator": "make_world.py"}, "scene": 0, "scenes": [{"nodes": [0]}],
            "nodes": [{"name": path.stem, "mesh": 0}], "meshes": [{"name": path.stem, "primitives": primitives}],
            "materials": materials, "accessors": buf.accessors, "bufferViews": buf.views,
        }
        mm.write_glb(path, doc, mm.pad4(buf.data))


def city_roads_mesh(path):
    m = MeshParts()
    hw = ROAD_WIDTH / 2
    x0, x1 = CITY_X[0] - 80, CITY_X[-1] + 80
    z0, z1 = CITY_Z[0] - 80, CITY_Z[-1] + 80
    m.flat("Grass", x0, z0, x1, z1, -0.02)
    # Asphalt: one strip per road line, junctions included.
    for x in CITY_X:
        m.flat("Asphalt", x - hw, CITY_Z[0] - hw, x + hw, CITY_Z[-1] + hw, 0.0)
    for z in CITY_Z:
        for i in range(len(CITY_X) - 1):
            m.flat("Asphalt", CITY_X[i] + hw, z - hw, CITY_X[i + 1] - hw, z + hw, 0.0)
    y = 0.02
    zebra_len = 4.0  # along the road, beyond the junction square
    # Dashed centre lines and zebra crossings between junctions.
    for i in range(len(CITY_X)):
        for j in range(len(CITY_Z) - 1):
            x, za, zb = CITY_X[i], CITY_Z[j] + hw + zebra_len + 2, CITY_Z[j + 1] - hw - zebra_len - 2
            z = za
            while z + 3 <= zb:
                m.flat("Marking", x - 0.12, z, x + 0.12, z + 3, y)
                z += 6
            for zs, ze in ((CITY_Z[j] + hw + 1, CITY_Z[j] + hw + 1 + zebra_len),
                           (CITY_Z[j + 1] - hw - 1 - zebra_len, CITY_Z[j + 1] - hw - 1)):
                s = x - hw + 0.6
                while s + 0.6 <= x + hw - 0.4:
                    m.flat("Marking", s, zs, s + 0.6, ze, y)
                    s += 1.2
    for j in range(len(CITY_Z)):
        for i in range(len(CITY_X) - 1):
            z, xa, xb = CITY_Z[j], CITY_X[i] + hw + zebra_len + 2, CITY_X[i + 1] - hw - zebra_len - 2
            x = xa
            while x + 3 <= xb:
                m.flat("Marking", x, z - 0.12, x + 3, z + 0.12, y)
                x += 6
            for xs, xe in ((CITY_X[i] + hw + 1, CITY_X[i] + hw + 1 + zebra_len),
                           (CITY_X[i + 1] - hw - 1 - zebra_len, CITY_X[i + 1] - hw - 1)):
                s = z - hw + 0.6
                while s + 0.6 <= z + hw - 0.4:
                    m.flat("Marking", xs, s, xe, s + 0.6, y)
                    s += 1.2
    # Sidewalks: a raised slab per block, its kerb faces included.
    h = 0.15
    for (bx0, bz0, bx1, bz1) in city_blocks():
        m.flat("Sidewalk", bx0, bz0, bx1, bz1, h)
        # Each kerb faces out of its block, towards the road.
        m.quad("Kerb", (bx0, h, bz0), (bx1, h, bz0), (bx1, 0, bz0), (bx0, 0, bz0))
        m.quad("Kerb", (bx1, h, bz1), (bx0, h, bz1), (bx0, 0, bz1), (bx1, 0, bz1))
        m.quad("Kerb", (bx0, h, bz1), (bx0, h, bz0), (bx0, 0, bz0), (bx0, 0, bz1))
        m.quad("Kerb", (bx1, h, bz0), (bx1, h, bz1), (bx1, 0, bz1), (bx1, 0, bz0))
    m.write(path, {"Grass": (0.33, 0.5, 0.27), "Asphalt": (0.22, 0.22, 0.24), "Marking": (0.95, 0.95, 0.92),
                   "Sidewalk": (0.62, 0.6, 0.56), "Kerb": (0.5, 0.5, 0.5)})


def city_blocks():
    hw = ROAD_WIDTH / 2
    out = []
    for i in range(len(CITY_X) - 1):
        for j in range(len(CITY_Z) - 1):
            out.append((CITY_X[i] + hw, CITY_Z[j] + hw, CITY_X[i + 1] - hw, CITY_Z[j + 1] - hw))
    return out


def city_world(rng):
    props, boxes = [], []
    x0, x1 = CITY_X[0] - 80, CITY_X[-1] + 80
    z0, z1 = CITY_Z[0] - 80, CITY_Z[-1] + 80
    ground = {"center": [r2((x0 + x1) / 2), -0.5, r2((z0 + z1) / 2)], "size": [r2(x1 - x0), 1.0, r2(z1 - z0)]}
    props.append({"mesh": "meshes/city_roads", "position": [0, 0, 0]})
    palette = [[0.82, 0.76, 0.66], [0.7, 0.45, 0.36], [0.55, 0.6, 0.68], [0.85, 0.82, 0.74], [0.62, 0.66, 0.58],
               [0.78, 0.6, 0.42], [0.48, 0.5, 0.56], [0.9, 0.88, 0.84]]
    kinds = ["meshes/building_low", "meshes/building_mid", "meshes/building_tall", "meshes/building_tower"]
    for (bx0, bz0, bx1, bz1) in city_blocks():
        # The sidewalk slab and the buildings' block, as two static boxes.
        boxes.append({"center": [r2((bx0 + bx1) / 2), 0.075, r2((bz0 + bz1) / 2)],
                      "size": [r2(bx1 - bx0), 0.15, r2(bz1 - bz0)]})
        ix0, iz0, ix1, iz1 = bx0 + SIDEWALK, bz0 + SIDEWALK, bx1 - SIDEWALK, bz1 - SIDEWALK
        boxes.append({"center": [r2((ix0 + ix1) / 2), 12.0, r2((iz0 + iz1) / 2)],
                      "size": [r2(ix1 - ix0), 24.0, r2(iz1 - iz0)]})
        cw, cd = (ix1 - ix0) / 3, (iz1 - iz0) / 3
        far = math.hypot((bx0 + bx1) / 2 - CITY_X[4], (bz0 + bz1) / 2 - CITY_Z[4])
        for a in range(3):
            for b in range(3):
                if a == 1 and b == 1:
                    continue  # the courtyard, hidden behind the ring
                cx, cz = ix0 + cw * (a + 0.5), iz0 + cd * (b + 0.5)
                # Taller towards the centre of the city.
                tall = rng.random() * 1.4 + max(0.0, 1.6 - far / 300)
                kind = kinds[min(3, int(tall))]
                props.append({"mesh": kind, "position": [r2(cx), 0.15, r2(cz)], "yaw": 0,
                              "scale": [r2(cw - 0.4), r2(0.85 + 0.3 * rng.random()), r2(cd - 0.4)],
                              "color": rng.choice(palette), "windows": True})
        # Street lights at the block's corners.
        for (lx, lz) in ((bx0 + 1, bz0 + 1), (bx1 - 1, bz0 + 1), (bx0 + 1, bz1 - 1), (bx1 - 1, bz1 - 1)):
            props.append({"mesh": "meshes/street_light", "position": [r2(lx), 0.15, r2(lz)],
                          "yaw": r2(yaw_of(((bx0 + bx1) / 2 - lx, 0, (bz0 + bz1) / 2 - lz)) + 180)})
    # Traffic: loops around disjoint rectangles of blocks, keeping right with the rectangle on the right.
    rects = [(0, 0, 2, 2), (2, 0, 4, 1), (4, 0, 8, 1), (0, 2, 1, 5), (1, 2, 4, 4), (4, 1, 6, 3),
             (6, 1, 8, 4), (0, 5, 3, 8), (3, 4, 5, 8), (5, 4, 8, 6), (5, 6, 8, 8)]
    traffic = []
    for n, (i0, j0, i1, j1) in enumerate(rects):
        corners = [(CITY_X[i0], 0.0, CITY_Z[j0]), (CITY_X[i0], 0.0, CITY_Z[j1]), (CITY_X[i1], 0.0, CITY_Z[j1]),
                   (CITY_X[i1], 0.0, CITY_Z[j0])]
        pts = []
        for k in range(4):
            prev_dir = norm(sub(corners[k], corners[k - 1]))
            next_dir = norm(sub(corners[(k + 1) % 4], corners[k]))
            off = add(right_of(prev_dir), right_of(next_dir))
            pts.append(p3(add(corners[k], mul(off, LANE))))
        # Start each car part-way along its loop.
        shift = n % 4
        pts = pts[shift:] + pts[:shift]
        traffic.append({"points": pts, "loop": True, "speed": r2(8 + (n % 5))})
    peds = []
    for (bx0, bz0, bx1, bz1) in city_blocks()[::4]:
        side = rng.randrange(4)
        mx, mz = (bx0 + bx1) / 2, (bz0 + bz1) / 2
        spot = [(mx, bz0 + 2), (mx, bz1 - 2), (bx0 + 2, mz), (bx1 - 2, mz)][side]
        peds.append([r2(spot[0]), 0.15, r2(spot[1])])
    return {
        "roadNetwork": "roads/city",
        "sun": {"rotation": [50, 170, 0], "color": [1.0, 0.96, 0.88], "intensity": 1.1},
        "ambient": [0.42, 0.45, 0.5],
        "fog": {"color": [0.7, 0.76, 0.82], "density": 0.0012},
        "ground": ground, "boxes": boxes, "props": props, "traffic": traffic, "pedestrians": peds,
    }


def city_inside(p):
    return -937 <= p[0] <= 27 and -152 <= p[2] <= 753


# ---- offroad ----

def smooth(e0, e1, v):
    t = max(0.0, min(1.0, (v - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


HILLS = [(560, -200, 14, 110), (1420, -160, 12, 120), (1450, 820, 16, 130), (560, 800, 10, 100), (800, 60, 7, 90),
         (1200, 560, 8, 90)]


def lake_e(x, z):
    return math.hypot((x - LAKE_C[0]) / LAKE_R[0], (z - LAKE_C[1]) / LAKE_R[1])


def height(x, z):
    base = 2.5 * math.sin(x / 130.0) * math.cos(z / 160.0) + 1.8 * math.sin((x + z) / 210.0) + 1.0
    for hx, hz, hh, hr in HILLS:
        base += hh * math.exp(-((x - hx) ** 2 + (z - hz) ** 2) / (hr * hr))
    # Flat shores where the track meets the bridge.
    near_bridge = smooth(60, 20, abs(z - LAKE_C[1])) * smooth(200, 120, abs(x - LAKE_C[0]))
    base = base + (0.55 - base) * near_bridge
    e = lake_e(x, z)
    shore = smooth(1.0, 1.9, e)
    bed = 0.55 - 4.8 * max(0.0, 1.0 - e)
    return bed + (base - 0.55) * shore if e < 1.9 else base


def grid_height(x, z):
    """The height of the triangulated terrain mesh (what the collider is), not of the smooth function."""
    fx, fz = (x - OFF_X0) / OFF_CELL, (z - OFF_Z0) / OFF_CELL
    i, j = min(OFF_N - 2, max(0, int(fx))), min(OFF_N - 2, max(0, int(fz)))
    u, v = fx - i, fz - j
    x0, z0 = OFF_X0 + i * OFF_CELL, OFF_Z0 + j * OFF_CELL
    h00, h10 = height(x0, z0), height(x0 + OFF_CELL, z0)
    h01, h11 = height(x0, z0 + OFF_CELL), height(x0 + OFF_CELL, z0 + OFF_CELL)
    # Cells are split along the (0,0)-(1,1) diagonal.
    if u >= v:
        return h00 + (h10 - h00) * u + (h11 - h10) * v
    return h00 + (h01 - h00) * v + (h11 - h01) * u


def offroad_graph():
    # The loop: a rounded rectangle of bends; the cross track from its west side to its east side over the bridge;
    # a spur north to the lodge.
    cx, cz, rx, rz = 1000.0, 300.0, 470.0, 430.0
    loop = []
    for k in range(20):
        a = 2 * math.pi * k / 20
        c, s = math.cos(a), math.sin(a)
        # A squarish superellipse, so that the bends are gentle and the sides long.
        x = cx + rx * math.copysign(abs(c) ** 0.6, c)
        z = cz + rz * math.copysign(abs(s) ** 0.6, s)
        loop.append((x, z))
    nodes = [(x, z) for x, z in loop]
    edges = [(k, (k + 1) % 20) for k in range(20)]
    west, east = 10, 0  # loop nodes at angle pi and 0: (cx - rx, cz) and (cx + rx, cz)
    cross = [(cx - 330, cz + 25), (cx - 200, cz + 10), (BRIDGE_X[0] - 30, cz), (BRIDGE_X[0], cz), (BRIDGE_X[1], cz),
             (BRIDGE_X[1] + 30, cz), (cx + 200, cz - 15), (cx + 330, cz - 20)]
    chain = [west]
    for p in cross:
        nodes.append(p)
        chain.append(len(nodes) - 1)
    chain.append(east)
    edges += [(chain[i], chain[i + 1]) for i in range(len(chain) - 1)]
    spur_from = 5  # the loop node at angle pi/2 (north side)
    spur = [(cx - 20, cz + 300), (cx + 60, cz + 220), (cx + 40, cz + 150)]
    prev = spur_from
    for p in spur:
        nodes.append(p)
        edges.append((prev, len(nodes) - 1))
        prev = len(nodes) - 1
    pts = []
    for x, z in nodes:
        y = BRIDGE_Y if BRIDGE_X[0] <= x <= BRIDGE_X[1] and abs(z - cz) < 1 else grid_height(x, z)
        pts.append((r2(x), r2(y), r2(z)))
    return Graph(pts, edges)


def on_bridge(x, z):
    return BRIDGE_X[0] - 0.5 <= x <= BRIDGE_X[1] + 0.5 and abs(z - LAKE_C[1]) < 5


def offroad_ground(x, z):
    return BRIDGE_Y if on_bridge(x, z) else grid_height(x, z)


def offroad_terrain_mesh(path):
    m = MeshParts()
    pts = [[(OFF_X0 + i * OFF_CELL, height(OFF_X0 + i * OFF_CELL, OFF_Z0 + j * OFF_CELL), OFF_Z0 + j * OFF_CELL)
            for i in range(OFF_N)] for j in range(OFF_N)]
    pos, idx = [], []
    for j in range(OFF_N):
        for i in range(OFF_N):
            pos.append(pts[j][i])
    for j in range(OFF_N - 1):
        for i in range(OFF_N - 1):
            a, b, c, d = j * OFF_N + i, j * OFF_N + i + 1, (j + 1) * OFF_N + i + 1, (j + 1) * OFF_N + i
            # Two triangles split along a-c, counter-clockwise seen from above.
            idx += [a, d, c, a, c, b]
    m.parts["Grass"] = (pos, idx)
    m.write(path, {"Grass": (0.36, 0.52, 0.25)})


def offroad_tracks_mesh(path, g):
    m = MeshParts()
    hw = 4.0
    for a, b in g.edges:
        pa, pb = g.nodes[a], g.nodes[b]
        d = sub(pb, pa)
        n = max(1, int(length(d) / 5))
        r = right_of(norm((d[0], 0, d[2])))
        prev = None
        for k in range(n + 1):
            p = add(pa, mul(d, k / n))
            if on_bridge(p[0], p[2]):
                prev = None
                continue
            left = (p[0] - r[0] * hw, 0, p[2] - r[2] * hw)
            right = (p[0] + r[0] * hw, 0, p[2] + r[2] * hw)
            left = (left[0], grid_height(left[0], left[2]) + 0.08, left[2])
            right = (right[0], grid_height(right[0], right[2]) + 0.08, right[2])
            if prev:
                m.quad("Dirt", prev[0], left, right, prev[1])
            prev = (left, right)
    # The lake's water surface.
    ring = [(LAKE_C[0] + LAKE_R[0] * 1.15 * math.cos(2 * math.pi * k / 32), WATER_Y,
             LAKE_C[1] + LAKE_R[1] * 1.05 * math.sin(2 * math.pi * k / 32)) for k in range(32)]
    centre = (LAKE_C[0], WATER_Y, LAKE_C[1])
    for k in range(32):
        m.tri("Water", centre, ring[(k + 1) % 32], ring[k])
    m.write(path, {"Dirt": (0.5, 0.38, 0.25), "Water": (0.2, 0.4, 0.6)})


def offroad_world(rng, g):
    props = [{"mesh": "meshes/offroad_tracks", "position": [0, 0, 0]},
             {"mesh": "meshes/bridge", "position": [LAKE_C[0], BRIDGE_Y, LAKE_C[1]], "yaw": 90}]
    length_b = BRIDGE_X[1] - BRIDGE_X[0]
    boxes = [{"center": [LAKE_C[0], BRIDGE_Y - 0.2, LAKE_C[1]], "size": [length_b, 0.4, 8.0]},
             {"center": [LAKE_C[0], BRIDGE_Y + 0.5, LAKE_C[1] - 4.3], "size": [length_b, 1.0, 0.3]},
             {"center": [LAKE_C[0], BRIDGE_Y + 0.5, LAKE_C[1] + 4.3], "size": [length_b, 1.0, 0.3]}]

    def near_track(x, z, margin):
        for a, b in g.edges:
            pa, pb = g.nodes[a], g.nodes[b]
            dx, dz = pb[0] - pa[0], pb[2] - pa[2]
            l2 = dx * dx + dz * dz
            t = max(0.0, min(1.0, ((x - pa[0]) * dx + (z - pa[2]) * dz) / l2))
            if math.hypot(x - pa[0] - dx * t, z - pa[2] - dz * t) < margin:
                return True
        return False

    placed = 0
    tries = 0
    while placed < 220 and tries < 5000:
        tries += 1
        x = OFF_X0 + 30 + rng.random() * (OFF_CELL * (OFF_N - 1) - 60)
        z = OFF_Z0 + 30 + rng.random() * (OFF_CELL * (OFF_N - 1) - 60)
        if lake_e(x, z) < 1.4 or near_track(x, z, 12):
            continue
        hill = any(math.hypot(x - hx, z - hz) < hr for hx, hz, _, hr in HILLS)
        kind = "meshes/pine_tree" if (hill or rng.random() < 0.35) else "meshes/tree"
        s = r2(0.8 + 0.6 * rng.random())
        props.append({"mesh": kind, "position": [r2(x), r2(grid_height(x, z) - 0.1), r2(z)],
                      "yaw": r2(rng.random() * 360), "scale": [s, s, s]})
        placed += 1
    peds = []
    for e in (3, 8, 14, 17):
        a, b = g.edges[e]
        p = g.point(e, 0.5)
        r = right_of(norm(sub(g.nodes[b], g.nodes[a])))
        q = add(p, mul(r, 6.5))
        peds.append([r2(q[0]), r2(grid_height(q[0], q[2])), r2(q[2])])
    traffic = []
    loop_pts = [g.nodes[k] for k in range(20)]
    for n, speed in ((0, 9.0), (10, 7.5)):
        pts = []
        for k in range(20):
            cur = loop_pts[(n + k) % 20]
            nxt = loop_pts[(n + k + 1) % 20]
            prv = loop_pts[(n + k - 1) % 20]
            off = add(right_of(norm(sub(cur, prv))), right_of(norm(sub(nxt, cur))))
            o = norm((off[0], 0, off[2]))
            q = add(cur, mul(o, 2.2))
            pts.append(p3((q[0], grid_height(q[0], q[2]), q[2])))
        traffic.append({"points": pts, "loop": True, "speed": speed})
    return {
        "roadNetwork": "roads/offroad",
        "sun": {"rotation": [42, 150, 0], "color": [1.0, 0.92, 0.8], "intensity": 1.0},
        "ambient": [0.45, 0.47, 0.44],
        "fog": {"color": [0.75, 0.8, 0.78], "density": 0.0016},
        "terrain": {"mesh": "meshes/offroad_terrain"},
        "boxes": boxes, "props": props, "traffic": traffic, "pedestrians": peds,
    }


def write_json(path, doc, compact_lists=True):
    path.parent.mkdir(parents=True, exist_ok=True)
    text = json.dumps(doc, indent=1)
    if compact_lists:
        # Keep short number lists on one line so the files stay readable.
        import re
        text = re.sub(r"\[\s+([-0-9.e,\s]+?)\s+\]", lambda mt: "[" + ",".join(
            s.strip() for s in mt.group(1).split(",")) + "]", text)
    path.write_text(text + "\n")


def main():
    rng = random.Random(20261223)
    city = city_graph()
    write_json(CONTENT / "roads" / "city.json", city.json())
    write_json(CONTENT / "world" / "city.json", city_world(rng))
    city_roads_mesh(CONTENT / "meshes" / "city_roads.glb")
    write_json(CONTENT / "levels" / "ride.json", make_levels(city, rng, CITY_PLACES, city_inside, lambda x, z: 0.0))

    off = offroad_graph()
    write_json(CONTENT / "roads" / "offroad.json", off.json())
    write_json(CONTENT / "world" / "offroad.json", offroad_world(rng, off))
    offroad_terrain_mesh(CONTENT / "meshes" / "offroad_terrain.glb")
    offroad_tracks_mesh(CONTENT / "meshes" / "offroad_tracks.glb", off)
    write_json(CONTENT / "levels" / "offroad.json",
               make_levels(off, rng, OFF_PLACES, lambda p: True, offroad_ground))


if __name__ == "__main__":
    main()
