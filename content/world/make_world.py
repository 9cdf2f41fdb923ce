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
import make_city as mc  # noqa: E402

ROAD_WIDTH = 12.0
LANE = 3.0  # centre of the right lane from the road's centre line
SIDEWALK = 4.0
TURN_AROUND = 25.0  # the road network's cost of a turn on the spot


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


def reach(g, start, toward):
    """Shortest drives from (edge, t) facing its `toward` node to every node: (distances, previous nodes)."""
    se, st = start
    a, b = g.edges[se]
    sp = g.point(se, st)
    ahead, behind = (b, a) if toward == 1 else (a, b)
    return g.dijkstra([(ahead, length(sub(g.nodes[ahead], sp))),
                       (behind, length(sub(g.nodes[behind], sp)) + TURN_AROUND)])


def pick_point(g, rng, start, toward, lo, hi, avoid, inside):
    """A point along some road whose shortest drive from `start` lies in [lo, hi], as (point, length, line)."""
    dist, _ = reach(g, start, toward)
    candidates = []
    for e in range(len(g.edges)):
        if g.edge_len(e) < 40:
            continue
        c, d = g.edges[e]
        for t in (0.35, 0.5, 0.65):
            p = g.point(e, t)
            if not inside(p) or any(length(sub(p, q)) < 60 for q in avoid):
                continue
            best = min(dist[c] + length(sub(p, g.nodes[c])), dist[d] + length(sub(p, g.nodes[d])))
            if lo <= best <= hi:
                candidates.append((e, t))
    if not candidates:
        raise SystemExit("no road point between %d and %d m" % (lo, hi))
    end = candidates[rng.randrange(len(candidates))]
    total, line = g.route(start, toward, end)
    return end, total, line


def arrival(g, end, line):
    """Where a drive ends: (edge, t) and the node it faces on that edge."""
    e, t = end
    _, heading = along(line, poly_len(line))
    return (e, t), (1 if sum(x * y for x, y in zip(heading, edge_heading(g, e, 1))) > 0 else 0)


# The ten levels of a chapter: kind, passengers, whether the first is in a hurry, the whole fare's length in metres
# (spawn to the last drop-off, as the roads route it), where the taxi starts, and the hour the level is played at.
LEVEL_PLAN = [
    ("customer", 1, False, (400, 700), "residential", 10.0),
    ("customer", 1, True, (650, 950), "downtown", 8.0),
    ("spy", 1, False, (850, 1250), "downtown", 14.0),
    ("customer", 1, False, (1000, 1400), "industrial", 17.0),
    ("criminal", 1, False, (1100, 1600), "downtown", 21.0),
    ("customer", 2, False, (1400, 1900), "residential", 12.0),
    ("cop", 1, False, (1200, 1700), "industrial", 16.0),
    ("customer", 1, False, (1800, 2300), "offices", 19.5),
    ("spy", 1, False, (1600, 2100), "residential", 22.0),
    ("criminal", 1, False, (2000, 2500), "industrial", 6.0),
]
# Where the second car starts, metres of road from the first pickup: the police come from behind, far enough back
# for a getaway; the spy's car
# waits ahead, beyond the taxi's 60 m sight radius, so that the taxi has to catch up before it can lose it; the
# criminal's car of a cop level waits ahead, within sight.
OTHER_CAR_ROAD = {"criminal": 100.0, "spy": 90.0, "cop": 45.0}


def make_levels(g, rng, places, district_of, ground, stretch=1.0, tries=400, rides=None):
    """`stretch` scales the plan's fares beyond their first 400 m (a smaller chapter has shorter drives)."""
    def on_ground(p, lift=0.0):
        return (p[0], ground(p[0], p[2]) + lift, p[2])

    levels, spawns = [], []
    for n, (kind, count, hurry, (lo, hi), district, hour) in enumerate(LEVEL_PLAN):
        lo, hi = 400 + (lo - 400) * stretch, 400 + (hi - 400) * stretch
        for attempt in range(tries):
            e = rng.randrange(len(g.edges))
            if g.edge_len(e) < 40:
                continue
            spawn_t = rng.choice((0.3, 0.4, 0.6, 0.7))
            toward = rng.randrange(2)
            sp = g.point(e, spawn_t)
            if district_of(sp) not in (district, "any"):
                continue
            if any(length(sub(sp, q)) < 100 for q in spawns):
                continue  # every level starts somewhere else
            if n == 0 and edge_heading(g, e, toward)[2] > -0.9:
                continue  # the first drive heads south, with the morning sun behind the player's view
            # Split the fare: each pickup leg a quarter to two fifths of its passenger's share.
            share = rng.uniform(lo, hi) / count
            start, facing = (e, spawn_t), toward
            route, pickups, dropoffs, avoid = [], [], [], [sp]
            try:
                for _ in range(count):
                    first = share * rng.uniform(0.25, 0.4)
                    pick, _, line1 = pick_point(g, rng, start, facing, first * 0.85, first * 1.15, avoid,
                                                lambda p: True)
                    route.append(line1)
                    at, face = arrival(g, pick, line1)
                    pickups.append(g.point(*pick))
                    avoid.append(pickups[-1])
                    rest = share - poly_len(line1)
                    drop, _, line2 = pick_point(g, rng, at, face, rest * 0.85, rest * 1.15, avoid, lambda p: True)
                    route.append(line2)
                    start, facing = arrival(g, drop, line2)
                    dropoffs.append(g.point(*drop))
                    avoid.append(dropoffs[-1])
            except SystemExit:
                continue
            total = sum(poly_len(line) for line in route)
            if not lo <= total <= hi:
                continue
            if kind == "criminal":
                other, oh = along(route[0], max(0.0, poly_len(route[0]) - OTHER_CAR_ROAD[kind]))
            elif kind in OTHER_CAR_ROAD:
                if poly_len(route[1]) < OTHER_CAR_ROAD[kind] + 30:
                    continue
                other, oh = along(route[1], OTHER_CAR_ROAD[kind])
                # The spy must start out of sight as the crow flies too, not only by road.
                if kind == "spy" and length(sub(other, pickups[0])) < 70:
                    continue
            else:
                other, oh = along(route[1], min(60.0, poly_len(route[1])))
            break
        else:
            raise SystemExit("level %d: no fare of %d..%d m from %s" % (n + 1, lo, hi, district))
        spawns.append(sp)
        heading = edge_heading(g, e, toward)
        coins = []
        full = [p for line in route for p in line]
        whole = poly_len(full)
        count_coins = max(20, min(60, int(whole / 25)))
        step = whole / (count_coins + 1)
        for i in range(count_coins):
            p, h = along(full, step * (i + 1))
            if any(length(sub(p, q)) < 10 for q in pickups + dropoffs):
                p, h = along(full, step * (i + 1) + 12)
            c = add(p, mul(right_of(h), 2.5))
            coins.append(p3(on_ground(c, 0.8)))
        place = places[n % len(places)]
        place2 = places[(n + 5) % len(places)]
        if rides is not None:
            rides.append(route[1])
        levels.append({
            "isCustomer": kind == "customer", "isCriminal": kind == "criminal", "isSpy": kind == "spy",
            "isCop": kind == "cop", "numOfCustomer": count,
            "levelText": level_text(kind, place, place2, rng, count),
            "timeOfDay": hour,
            "spawn": {"position": p3(on_ground(sp)), "yaw": yaw_of(heading)},
            "pickups": [{"position": p3(on_ground(p)), "inHurry": hurry and i == 0} for i, p in enumerate(pickups)],
            "dropoffs": [{"position": p3(on_ground(p))} for p in dropoffs],
            "otherStart": {"position": p3(on_ground(other)), "yaw": yaw_of(oh)},
            "coins": coins,
        })
    return {"levels": levels}


# ---- city ----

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

    # The world's edge: a wooden fence 10 m inside the terrain's border, posts every cell, a rail between them, and
    # behind it four walls too tall to climb or jump.
    inset = 10.0
    e0x, e1x = OFF_X0 + inset, OFF_X0 + OFF_CELL * (OFF_N - 1) - inset
    e0z, e1z = OFF_Z0 + inset, OFF_Z0 + OFF_CELL * (OFF_N - 1) - inset
    for (ax, az, bx, bz) in ((e0x, e0z, e1x, e0z), (e1x, e0z, e1x, e1z), (e1x, e1z, e0x, e1z), (e0x, e1z, e0x, e0z)):
        n = int(round(max(abs(bx - ax), abs(bz - az)) / OFF_CELL))
        for k in range(n):
            x0, z0 = ax + (bx - ax) * k / n, az + (bz - az) * k / n
            x1, z1 = ax + (bx - ax) * (k + 1) / n, az + (bz - az) * (k + 1) / n
            h0, h1 = grid_height(x0, z0), grid_height(x1, z1)
            top = max(h0, h1) + 1.1
            props.append({"mesh": "meshes/cube", "position": [r2(x0), r2((h0 + top) / 2), r2(z0)],
                          "scale": [0.25, r2(top - h0 + 0.3), 0.25], "color": [0.42, 0.3, 0.18]})
            length = math.hypot(x1 - x0, z1 - z0)
            props.append({"mesh": "meshes/cube", "position": [r2((x0 + x1) / 2), r2(top - 0.1), r2((z0 + z1) / 2)],
                          "yaw": r2(math.degrees(math.atan2(x1 - x0, z1 - z0))), "scale": [0.12, 0.18, r2(length)],
                          "color": [0.5, 0.36, 0.22]})
    cx, cz = (e0x + e1x) / 2, (e0z + e1z) / 2
    for (wx, wz, sx, sz) in ((cx, e0z - 1, e1x - e0x + 4, 1.0), (cx, e1z + 1, e1x - e0x + 4, 1.0),
                             (e0x - 1, cz, 1.0, e1z - e0z + 4), (e1x + 1, cz, 1.0, e1z - e0z + 4)):
        boxes.append({"center": [r2(wx), 15.0, r2(wz)], "size": [r2(sx), 60.0, r2(sz)]})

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
    # Rocks on the hills and by the lake shore, off the tracks.
    rocks = 0
    while rocks < 70 and tries < 9000:
        tries += 1
        x = OFF_X0 + 30 + rng.random() * (OFF_CELL * (OFF_N - 1) - 60)
        z = OFF_Z0 + 30 + rng.random() * (OFF_CELL * (OFF_N - 1) - 60)
        hill = any(math.hypot(x - hx, z - hz) < hr for hx, hz, _, hr in HILLS)
        shore = 1.15 < lake_e(x, z) < 1.6
        if not (hill or shore) or lake_e(x, z) < 1.15 or near_track(x, z, 10):
            continue
        s = r2(0.6 + 1.4 * rng.random())
        props.append({"mesh": "meshes/rock", "position": [r2(x), r2(grid_height(x, z) - 0.2), r2(z)],
                      "yaw": r2(rng.random() * 360), "scale": [s, r2(s * (0.6 + 0.5 * rng.random())), s]})
        rocks += 1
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
        "terrain": {"mesh": "meshes/offroad_terrain",
                    "heightfield": {"origin": [OFF_X0, 0.0, OFF_Z0], "cell": OFF_CELL, "columns": OFF_N, "rows": OFF_N,
                                    "heights": [r2(height(OFF_X0 + i * OFF_CELL, OFF_Z0 + j * OFF_CELL))
                                                for j in range(OFF_N) for i in range(OFF_N)]}},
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


# The city's route events, each on one level's ride (pickup to drop-off), at this fraction of its first stretch.
CITY_ROUTE_EVENTS = [("RoadCross", 1, 0.5), ("FuelStation", 2, 0.5), ("RoadAccident", 7, 0.45),
                     ("FireHydrantBroken", 4, 0.5), ("zebrapassing", 8, 0.55), ("fullview", 9, 0.6)]


def place_route_events(rides):
    """Moves the city's route-event volumes onto the rides of their levels; the offroad's stay by their landmarks."""
    path = CONTENT / "cutscenes" / "route_events.json"
    doc = json.loads(path.read_text())
    volumes = [v for v in doc["volumes"] if v["chapter"] != "city"]
    city = []
    for tag, level, at in CITY_ROUTE_EVENTS:
        line = rides[level - 1]
        # On the ride's first stretch, from the pickup to the next crossing: every shortest drive takes it, where
        # farther on a grid's equal ways may part.
        first = length(sub(line[1], line[0]))
        p, h = along(line, max(min(first * at, first - 20), min(20.0, first * 0.5)))
        # A box across the road: short along it, wide across.
        size = [8, 6, 14] if abs(h[0]) > abs(h[2]) else [14, 6, 8]
        city.append({"tag": tag, "chapter": "city", "position": [r2(p[0]), 0, r2(p[2])], "size": size})
    doc["volumes"] = city + volumes
    doc["comment"] = ("Route event volumes: tagged trigger boxes (position at their floor's centre, size in metres) on "
                      "the roads and tracks the ride and offroad levels drive from pickup to drop-off; the taxi "
                      "entering one plays that event's scene for its duration in seconds of real time, once. City "
                      "(placed by world/make_world.py on the rides of their levels): " +
                      ", ".join("%s on level %d's" % (tag, level) for tag, level, _ in CITY_ROUTE_EVENTS) +
                      ". Offroad: the lake view on the spur that runs down to the lake's north shore, the wooden "
                      "bridge on the bridge deck over the lake (the cross track), the storm on the north track, "
                      "beside which the pine tree stands once the storm has passed.")
    # One volume a line, as the file is written by hand elsewhere.
    def one(v):
        return json.dumps(v, separators=(", ", ": "))
    lines = ["{", '  "comment": %s,' % json.dumps(doc["comment"]), '  "durations": %s,' % one(doc["durations"]),
             '  "volumes": [']
    lines += ["    %s%s" % (one(v), "," if i + 1 < len(doc["volumes"]) else "") for i, v in enumerate(doc["volumes"])]
    lines.append("  ],")
    rest = [k for k in doc if k not in ("comment", "durations", "volumes")]
    for i, k in enumerate(rest):
        lines.append('  "%s": %s%s' % (k, one(doc[k]), "," if i + 1 < len(rest) else ""))
    lines.append("}")
    path.write_text("\n".join(lines) + "\n")


def main():
    net = mc.Network()
    city = Graph(net.nodes, net.edges)
    write_json(CONTENT / "roads" / "city.json", net.json())
    doc, blocks, paths = mc.city_world(random.Random(20270104), net)
    write_json(CONTENT / "world" / "city.json", doc)
    mc.ground_mesh(MeshParts, CONTENT / "meshes" / "city_roads.glb", net, blocks, paths, [mc.POND])
    mc.write_landmark_meshes(CONTENT / "meshes")

    def city_district(p):
        return mc.district_of(p[0], p[2])

    rides = []
    write_json(CONTENT / "levels" / "ride.json",
               make_levels(city, random.Random(20270105), CITY_PLACES, city_district, lambda x, z: 0.0, rides=rides))
    place_route_events(rides)

    rng = random.Random(20261223)
    off = offroad_graph()
    write_json(CONTENT / "roads" / "offroad.json", off.json())
    write_json(CONTENT / "world" / "offroad.json", offroad_world(rng, off))
    offroad_terrain_mesh(CONTENT / "meshes" / "offroad_terrain.glb")
    offroad_tracks_mesh(CONTENT / "meshes" / "offroad_tracks.glb", off)
    write_json(CONTENT / "levels" / "offroad.json",
               make_levels(off, random.Random(20270106), OFF_PLACES, lambda p: "any", offroad_ground, stretch=0.55))


if __name__ == "__main__":
    main()
