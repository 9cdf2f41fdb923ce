"""The city chapter: districts on a 3 km square, its road network, its ground and its landmarks. Used by
make_world.py (run that one).

The old street grid stays as downtown (x -920..20 every 117.5 m, z -140..750 every 111.25 m), so places the game
already names there keep their roads. Around it: residential streets to the west, industry and the harbour to the
south, a park to the north, an office strip with the stadium to the east, and a ring road round everything that the
district streets join at its junctions. The world's edge is a wall on land and a quay wall over the harbour water.
Positions in metres, y up; a car's right is +x when it faces +z.
"""

import math
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "meshes"))
import make_meshes as mm  # noqa: E402

STREET_WIDTH = 12.0
AVENUE_WIDTH = 18.0  # avenues and the ring road: two lanes each way
SIDEWALK = 4.0
KERB = 0.15

DOWNTOWN_X = [-920 + 117.5 * i for i in range(9)]
DOWNTOWN_Z = [-140 + 111.25 * j for j in range(9)]
RING = {"west": -2700.0, "east": 200.0, "south": -1250.0, "north": 1650.0}
WEST_X = [-2450.0, -2200.0, -1950.0, -1700.0, -1450.0, -1185.0]
SOUTH_Z = [-1000.0, -760.0, -520.0, -330.0]
NORTH_Z = [972.5, 1195.0, 1417.5]
XS = [RING["west"]] + WEST_X + DOWNTOWN_X + [RING["east"]]
ZS = [RING["south"]] + SOUTH_Z + DOWNTOWN_Z + NORTH_Z + [RING["north"]]
AVENUE_X = -450.0  # downtown's north-south avenue, ring to ring
AVENUE_Z = 305.0  # its east-west avenue
# Downtown lines that go on into the districts round it.
OUTER_DOWNTOWN_X = {-920.0, -685.0, -450.0, -215.0, 20.0}
PARK_X = {-920.0, -450.0, 20.0}
OUTER_DOWNTOWN_Z = {-140.0, 82.5, 305.0, 527.5, 750.0}

# The world's edge: a wall on three sides, the quay wall and the water to the south.
EDGE = {"west": -2760.0, "east": 260.0, "south": -1290.0, "north": 1710.0}
WATER_SOUTH = -1700.0
WALL_HEIGHT = 3.0
QUAY_WALL_HEIGHT = 1.2
# What the map shows: the city to its edge.
MAP_BOX = {"minX": EDGE["west"], "maxX": EDGE["east"], "minZ": EDGE["south"], "maxZ": EDGE["north"]}

DOWNTOWN_CENTRE = (AVENUE_X, AVENUE_Z)


def r2(v):
    return round(v, 2)


def is_major_x(x):
    return x in (RING["west"], RING["east"], AVENUE_X)


def is_major_z(z):
    return z in (RING["south"], RING["north"], AVENUE_Z)


def width_x(x):
    return AVENUE_WIDTH if is_major_x(x) else STREET_WIDTH


def width_z(z):
    return AVENUE_WIDTH if is_major_z(z) else STREET_WIDTH


def in_downtown_x(x0, x1):
    return x0 >= DOWNTOWN_X[0] and x1 <= DOWNTOWN_X[-1]


def vertical_present(x, z0, z1):
    """Whether the north-south road at x runs from z0 to z1 (consecutive lines)."""
    if x in (RING["west"], RING["east"], AVENUE_X):
        return True
    if DOWNTOWN_X[0] <= x <= DOWNTOWN_X[-1]:
        if z0 >= DOWNTOWN_Z[0] and z1 <= DOWNTOWN_Z[-1]:
            return True
        if z1 <= DOWNTOWN_Z[0]:
            return x in OUTER_DOWNTOWN_X
        return x in PARK_X
    return True  # the districts' own streets


def horizontal_present(z, x0, x1):
    """Whether the east-west road at z runs from x0 to x1 (consecutive lines)."""
    if z in (RING["south"], RING["north"], AVENUE_Z):
        return True
    if DOWNTOWN_Z[0] <= z <= DOWNTOWN_Z[-1]:
        if in_downtown_x(x0, x1):
            return True
        return z in OUTER_DOWNTOWN_Z
    if z > DOWNTOWN_Z[-1]:
        return not in_downtown_x(x0, x1)  # the park has paths, not streets
    return True  # industry


def district_of(cx, cz):
    if DOWNTOWN_X[0] < cx < DOWNTOWN_X[-1]:
        if cz > DOWNTOWN_Z[-1]:
            return "park"
        if cz > DOWNTOWN_Z[0]:
            return "downtown"
        return "industrial"
    if cz < DOWNTOWN_Z[0]:
        return "industrial"
    if cx > DOWNTOWN_X[-1]:
        return "offices" if cz < DOWNTOWN_Z[-1] else "residential"
    return "residential"


class Network:
    """The city's roads: nodes at every junction, bend and end; every road two-way."""

    def __init__(self):
        index = {}
        self.nodes = []
        self.edges = []
        self.edge_width = []

        def node(x, z):
            key = (x, z)
            if key not in index:
                index[key] = len(self.nodes)
                self.nodes.append((x, 0.0, z))
            return index[key]

        for x in XS:
            for z0, z1 in zip(ZS, ZS[1:]):
                if vertical_present(x, z0, z1):
                    self.edges.append((node(x, z0), node(x, z1)))
                    self.edge_width.append(width_x(x))
        for z in ZS:
            for x0, x1 in zip(XS, XS[1:]):
                if horizontal_present(z, x0, x1):
                    self.edges.append((node(x0, z), node(x1, z)))
                    self.edge_width.append(width_z(z))
        self.degree = [0] * len(self.nodes)
        for a, b in self.edges:
            self.degree[a] += 1
            self.degree[b] += 1

    def junctions(self):
        """Each crossing's control: signals downtown and wherever an avenue or the ring meets another major road;
        elsewhere give-way, the ring or avenue (else the east-west street) having the right of way."""
        out = []
        for i, (x, _, z) in enumerate(self.nodes):
            if self.degree[i] < 3:
                continue
            downtown = DOWNTOWN_X[0] <= x <= DOWNTOWN_X[-1] and DOWNTOWN_Z[0] <= z <= DOWNTOWN_Z[-1]
            mx, mz = is_major_x(x), is_major_z(z)
            # The stop line: past the junction box, its margin and the 4 m crossing.
            reach = r2(max(width_x(x), width_z(z)) / 2 + 1.0 + 5.0)
            if downtown or (mx and mz) or (x == AVENUE_X) or (z == AVENUE_Z):
                out.append({"node": i, "control": "signals", "reach": reach})
            else:
                out.append({"node": i, "control": "giveWay", "major": "z" if mx and not mz else "x", "reach": reach})
        return out

    def json(self):
        return {"nodes": [[r2(n[0]), r2(n[1]), r2(n[2])] for n in self.nodes],
                "twoWay": [[a, b] for a, b in self.edges]}


def blocks(net):
    """The city's blocks: the rectangles the roads enclose, each inset by its roads' half widths, with the district
    its centre lies in."""
    present = set()
    for (a, b) in net.edges:
        present.add((net.nodes[a][0], net.nodes[a][2], net.nodes[b][0], net.nodes[b][2]))
    nx, nz = len(XS) - 1, len(ZS) - 1
    seen = [[False] * nz for _ in range(nx)]

    def wall_east(i, j):  # the road between cell (i, j) and (i + 1, j)
        return vertical_present(XS[i + 1], ZS[j], ZS[j + 1])

    def wall_north(i, j):
        return horizontal_present(ZS[j + 1], XS[i], XS[i + 1])

    out = []
    for i in range(nx):
        for j in range(nz):
            if seen[i][j]:
                continue
            # Grow east, then north, while no road separates the cells.
            i1 = i
            while i1 + 1 < nx and not wall_east(i1, j):
                i1 += 1
            j1 = j
            while j1 + 1 < nz and all(not wall_north(k, j1) for k in range(i, i1 + 1)):
                j1 += 1
            for a in range(i, i1 + 1):
                for b in range(j, j1 + 1):
                    seen[a][b] = True
            x0, x1, z0, z1 = XS[i], XS[i1 + 1], ZS[j], ZS[j1 + 1]
            rect = (x0 + width_x(x0) / 2, z0 + width_z(z0) / 2, x1 - width_x(x1) / 2, z1 - width_z(z1) / 2)
            out.append({"rect": rect, "district": district_of((x0 + x1) / 2, (z0 + z1) / 2)})
    return out


# ---- ground mesh ----

GROUND_COLOURS = {
    "Grass": (0.33, 0.5, 0.27), "Lawn": (0.36, 0.56, 0.28), "ParkGrass": (0.3, 0.55, 0.25),
    "Concrete": (0.55, 0.54, 0.5), "Asphalt": (0.22, 0.22, 0.24), "Marking": (0.95, 0.95, 0.92),
    "YellowMarking": (0.95, 0.78, 0.15), "Sidewalk": (0.62, 0.6, 0.56), "Plaza": (0.7, 0.66, 0.6),
    "Kerb": (0.5, 0.5, 0.5), "Path": (0.72, 0.64, 0.48), "Water": (0.18, 0.38, 0.58),
}
DISTRICT_GROUND = {"downtown": "Plaza", "residential": "Lawn", "industrial": "Concrete", "park": "ParkGrass",
                   "offices": "Plaza"}


def dashes(m, material, a, b, across, width, dash, gap, y=0.02):
    """Dashes along the segment a..b (x, z), offset `across` to the right of it."""
    dx, dz = b[0] - a[0], b[1] - a[1]
    n = math.hypot(dx, dz)
    ux, uz = dx / n, dz / n
    rx, rz = uz, -ux
    s = 0.0
    while s + dash <= n:
        p0 = (a[0] + ux * s + rx * across, a[1] + uz * s + rz * across)
        p1 = (p0[0] + ux * dash, p0[1] + uz * dash)
        hw = width / 2
        m.quad(material, (p0[0] - rx * hw, y, p0[1] - rz * hw), (p1[0] - rx * hw, y, p1[1] - rz * hw),
               (p1[0] + rx * hw, y, p1[1] + rz * hw), (p0[0] + rx * hw, y, p0[1] + rz * hw))
        s += dash + gap


def flat_rect(m, material, x0, z0, x1, z1, y):
    m.quad(material, (x0, y, z0), (x0, y, z1), (x1, y, z1), (x1, y, z0))


def ground_mesh(MeshParts, path, net, city_blocks, park_paths, ponds):
    m = MeshParts()
    flat_rect(m, "Grass", EDGE["west"], EDGE["south"], EDGE["east"], EDGE["north"], -0.02)
    flat_rect(m, "Water", EDGE["west"] - 400, WATER_SOUTH, EDGE["east"] + 400, EDGE["south"], -1.5)
    flat_rect(m, "Concrete", EDGE["west"], EDGE["south"], EDGE["east"], RING["south"] - AVENUE_WIDTH / 2, 0.0)
    widths = {}
    for k, (a, b) in enumerate(net.edges):
        pa, pb = net.nodes[a], net.nodes[b]
        w = net.edge_width[k]
        hw = w / 2
        for node in (a, b):
            widths[node] = max(widths.get(node, 0), w)
        x0, x1 = min(pa[0], pb[0]), max(pa[0], pb[0])
        z0, z1 = min(pa[2], pb[2]), max(pa[2], pb[2])
        if x0 == x1:
            flat_rect(m, "Asphalt", x0 - hw, z0, x0 + hw, z1, 0.0)
        else:
            flat_rect(m, "Asphalt", x0, z0 - hw, x1, z0 + hw, 0.0)
    for node, w in widths.items():
        x, _, z = net.nodes[node]
        flat_rect(m, "Asphalt", x - w / 2, z - w / 2, x + w / 2, z + w / 2, 0.001)
    controls = {j["node"]: j for j in net.junctions()}
    for k, (a, b) in enumerate(net.edges):
        pa, pb = net.nodes[a], net.nodes[b]
        w = net.edge_width[k]
        # Markings stop short of the junction boxes at both ends.
        ta, tb = widths[a] / 2 + 1.0, widths[b] / 2 + 1.0
        ax, az, bx, bz = pa[0], pa[2], pb[0], pb[2]
        n = math.hypot(bx - ax, bz - az)
        ux, uz = (bx - ax) / n, (bz - az) / n
        s0 = (ax + ux * (ta + 6), az + uz * (ta + 6))
        s1 = (bx - ux * (tb + 6), bz - uz * (tb + 6))
        if math.hypot(s1[0] - s0[0], s1[1] - s0[1]) < 8:
            continue
        if w >= AVENUE_WIDTH:
            dashes(m, "YellowMarking", s0, s1, -0.2, 0.15, 1e9, 0)
            dashes(m, "YellowMarking", s0, s1, 0.2, 0.15, 1e9, 0)
            dashes(m, "YellowMarking", s1, s0, -0.2, 0.15, 1e9, 0)
            dashes(m, "Marking", s0, s1, 4.5, 0.15, 3, 6)
            dashes(m, "Marking", s1, s0, 4.5, 0.15, 3, 6)
        else:
            dashes(m, "Marking", s0, s1, 0.0, 0.24, 3, 6)
        # Edge lines, crossings and stop or give-way lines at each end.
        for (nx_, nz_, ox, oz, t, node) in ((ax, az, ux, uz, ta, a), (bx, bz, -ux, -uz, tb, b)):
            c = controls.get(node)
            if not c:
                continue
            rx, rz = oz, -ox  # the right of a car driving into the junction is -right of the outward direction
            hw = w / 2
            # Zebra across the whole road, 4 m long, just outside the junction box.
            z0_, z1_ = t, t + 4
            s = -hw + 0.6
            while s + 0.6 <= hw - 0.4:
                p = [(nx_ + ox * d + rx * q, nz_ + oz * d + rz * q) for d, q in
                     ((z0_, s), (z1_, s), (z1_, s + 0.6), (z0_, s + 0.6))]
                m.quad("Marking", *[(pp[0], 0.02, pp[1]) for pp in p])
                s += 1.2
            # The line where the incoming lanes stop (the half of the road a car drives in on: its right half
            # seen driving in, which is the left half seen from the junction looking out).
            d0, d1 = t + 4.5, t + 5.0
            across = [(-hw + 0.3, 0.0)]
            for q0, q1 in across:
                corners = [(nx_ + ox * d + rx * q, nz_ + oz * d + rz * q) for d, q in
                           ((d0, q0), (d1, q0), (d1, q1), (d0, q1))]
                if c["control"] == "signals":
                    m.quad("Marking", *[(pp[0], 0.021, pp[1]) for pp in corners])
                else:
                    major = (c["major"] == "x" and abs(ox) > 0.5) or (c["major"] == "z" and abs(oz) > 0.5)
                    if not major:
                        # Give-way: a row of short dashes and the triangle painted before it.
                        q = q0
                        while q + 0.6 <= q1:
                            cs = [(nx_ + ox * d + rx * qq, nz_ + oz * d + rz * qq) for d, qq in
                                  ((d0, q), (d1, q), (d1, q + 0.6), (d0, q + 0.6))]
                            m.quad("Marking", *[(pp[0], 0.021, pp[1]) for pp in cs])
                            q += 1.2
                        mid = (q0 + q1) / 2
                        tip = (nx_ + ox * (d1 + 2) + rx * mid, nz_ + oz * (d1 + 2) + rz * mid)
                        l_ = (nx_ + ox * (d1 + 6) + rx * (mid - 1), nz_ + oz * (d1 + 6) + rz * (mid - 1))
                        r_ = (nx_ + ox * (d1 + 6) + rx * (mid + 1), nz_ + oz * (d1 + 6) + rz * (mid + 1))
                        tri = [(tip[0], 0.021, tip[1]), (l_[0], 0.021, l_[1]), (r_[0], 0.021, r_[1])]
                        # Counter-clockwise seen from above.
                        cross = (tri[1][0] - tri[0][0]) * (tri[2][2] - tri[0][2]) - \
                            (tri[1][2] - tri[0][2]) * (tri[2][0] - tri[0][0])
                        if cross > 0:
                            tri[1], tri[2] = tri[2], tri[1]
                        m.tri("Marking", *tri)
    for b in city_blocks:
        x0, z0, x1, z1 = b["rect"]
        flat_rect(m, "Sidewalk", x0, z0, x1, z1, KERB)
        inner = DISTRICT_GROUND[b["district"]]
        flat_rect(m, inner, x0 + SIDEWALK, z0 + SIDEWALK, x1 - SIDEWALK, z1 - SIDEWALK, KERB + 0.01)
        h = KERB
        m.quad("Kerb", (x0, h, z0), (x1, h, z0), (x1, 0, z0), (x0, 0, z0))
        m.quad("Kerb", (x1, h, z1), (x0, h, z1), (x0, 0, z1), (x1, 0, z1))
        m.quad("Kerb", (x0, h, z1), (x0, h, z0), (x0, 0, z0), (x0, 0, z1))
        m.quad("Kerb", (x1, h, z0), (x1, h, z1), (x1, 0, z1), (x1, 0, z0))
    for (a, b, w) in park_paths:
        dashes(m, "Path", a, b, 0.0, w, 1e9, 0, y=KERB + 0.03)
    for (cx, cz, rx, rz) in ponds:
        ring = [(cx + rx * math.cos(2 * math.pi * k / 24), KERB + 0.04, cz + rz * math.sin(2 * math.pi * k / 24))
                for k in range(24)]
        for k in range(24):
            m.tri("Water", (cx, KERB + 0.04, cz), ring[(k + 1) % 24], ring[k])
    m.write(path, GROUND_COLOURS)


# ---- landmarks, houses and harbour pieces (meshes of their own) ----

def landmark_meshes():
    out = {}
    # The TV tower downtown: a tall shaft with a pod, seen from anywhere in the city.
    t = mm.Model()
    t.material("Concrete", (0.8, 0.8, 0.78))
    t.material("Pod", (0.75, 0.2, 0.15))
    t.material("Windows", (0.18, 0.22, 0.3), (1.0, 0.85, 0.45))
    t.cylinder("Concrete", (0, 60, 0), 4.0, 60, sides=10, top_radius=2.5)
    t.cylinder("Pod", (0, 124, 0), 9.0, 4, sides=12)
    t.cylinder("Windows", (0, 124, 0), 9.1, 1.2, sides=12)
    t.cylinder("Concrete", (0, 150, 0), 1.2, 22, sides=8, top_radius=0.2)
    out["landmark_tv_tower"] = t
    # The park's big wheel.
    w = mm.Model()
    w.material("Steel", (0.85, 0.85, 0.9))
    w.material("Cabins", (0.9, 0.3, 0.3))
    r = 24.0
    for k in range(16):
        a0, a1 = 2 * math.pi * k / 16, 2 * math.pi * (k + 1) / 16
        p0 = (0, 28 + r * math.sin(a0), r * math.cos(a0))
        p1 = (0, 28 + r * math.sin(a1), r * math.cos(a1))
        mid = ((p0[1] + p1[1]) / 2, (p0[2] + p1[2]) / 2)
        w.box("Steel", (-0.4, mid[0] - 0.4, mid[1] - 0.4), (0.4, mid[0] + 0.4, mid[1] + 0.4))
        w.box("Cabins", (-1.2, p0[1] - 2.5, p0[2] - 1.0), (1.2, p0[1] - 0.5, p0[2] + 1.0))
    w.box("Steel", (-1.5, 0, -10), (1.5, 1, 10))
    for s in (-1, 1):
        w.box("Steel", (-0.5, 0, s * 8 - 0.5), (0.5, 28, s * 8 + 0.5))
    w.cylinder("Steel", (0, 28, 0), 2.0, 1.5, axis="x", sides=8)
    out["landmark_wheel"] = w
    # The stadium: a ring of stands round a pitch.
    s = mm.Model()
    s.material("Stands", (0.75, 0.75, 0.8))
    s.material("Seats", (0.2, 0.35, 0.7))
    s.material("Pitch", (0.25, 0.6, 0.25))
    s.box("Pitch", (-45, 0, -30), (45, 0.3, 30))
    for (lo, hi) in (((-60, 0, -45), (60, 16, -32)), ((-60, 0, 32), (60, 16, 45)),
                     ((-60, 0, -32), (-47, 16, 32)), ((47, 0, -32), (60, 16, 32))):
        s.box("Stands", lo, hi)
    s.box("Seats", (-58, 16, -44), (58, 16.5, -33))
    s.box("Seats", (-58, 16, 33), (58, 16.5, 44))
    for (x, z) in ((-58, -43), (58, -43), (-58, 43), (58, 43)):
        s.box("Stands", (x - 1, 0, z - 1), (x + 1, 34, z + 1))
    out["landmark_stadium"] = s
    # The harbour's lighthouse.
    h = mm.Model()
    h.material("White", (0.95, 0.95, 0.95))
    h.material("Red", (0.8, 0.15, 0.12))
    h.material("Lamp", (1.0, 0.95, 0.7), (1.0, 0.9, 0.5))
    for k in range(5):
        h.cylinder("White" if k % 2 == 0 else "Red", (0, 3 + 6 * k, 0), 4.5 - 0.4 * k, 3, sides=10,
                   top_radius=4.1 - 0.4 * k)
    h.cylinder("Lamp", (0, 32, 0), 2.2, 2, sides=10)
    h.cylinder("Red", (0, 35.5, 0), 2.6, 1.5, sides=10, top_radius=0)
    out["landmark_lighthouse"] = h
    # A harbour crane.
    c = mm.Model()
    c.material("Crane", (0.9, 0.55, 0.1))
    for (x, z) in ((-5, -5), (5, -5), (-5, 5), (5, 5)):
        c.box("Crane", (x - 0.6, 0, z - 0.6), (x + 0.6, 30, z + 0.6))
    c.box("Crane", (-6, 30, -6), (6, 33, 6))
    c.box("Crane", (-1.5, 33, -35), (1.5, 36, 20))
    c.box("Crane", (-0.5, 36, -2), (0.5, 44, 2))
    out["landmark_crane"] = c
    # The residential water tower.
    wt = mm.Model()
    wt.material("Steel", (0.6, 0.65, 0.7))
    for (x, z) in ((-4, -4), (4, -4), (-4, 4), (4, 4)):
        wt.box("Steel", (x - 0.4, 0, z - 0.4), (x + 0.4, 22, z + 0.4))
    wt.cylinder("Steel", (0, 27, 0), 7.0, 5, sides=12)
    wt.cylinder("Steel", (0, 33, 0), 7.0, 1, sides=12, top_radius=0)
    out["landmark_water_tower"] = wt
    # A house: walls, windows and a pitched roof on a 1 m footprint (the world scales it).
    ho = mm.Model()
    ho.material("Walls", (0.9, 0.88, 0.82))
    ho.material("Windows", (0.18, 0.22, 0.3), (1.0, 0.85, 0.45))
    ho.material("Roof", (0.55, 0.25, 0.18))
    ho.box("Walls", (-0.5, 0, -0.5), (0.5, 5.5, 0.5))
    e = 0.004
    for y0, y1 in ((1.0, 2.3), (3.6, 4.8)):
        for a0, a1 in ((-0.35, -0.1), (0.1, 0.35)):
            ho.quad("Windows", (a0, y0, 0.5 + e), (a1, y0, 0.5 + e), (a1, y1, 0.5 + e), (a0, y1, 0.5 + e))
            ho.quad("Windows", (a1, y0, -0.5 - e), (a0, y0, -0.5 - e), (a0, y1, -0.5 - e), (a1, y1, -0.5 - e))
    ridge = 8.5
    ho.quad("Roof", (-0.55, 5.5, -0.55), (-0.55, 5.5, 0.55), (0.0, ridge, 0.55), (0.0, ridge, -0.55))
    ho.quad("Roof", (0.55, 5.5, 0.55), (0.55, 5.5, -0.55), (0.0, ridge, -0.55), (0.0, ridge, 0.55))
    ho.tri("Walls", (-0.5, 5.5, 0.5), (0.5, 5.5, 0.5), (0.0, ridge, 0.5))
    ho.tri("Walls", (0.5, 5.5, -0.5), (-0.5, 5.5, -0.5), (0.0, ridge, -0.5))
    out["house"] = ho
    # An industrial shed with a shallow roof.
    wh = mm.Model()
    wh.material("Walls", (0.7, 0.72, 0.75))
    wh.material("Roof", (0.45, 0.47, 0.5))
    wh.material("Doors", (0.35, 0.4, 0.5))
    wh.box("Walls", (-0.5, 0, -0.5), (0.5, 9, 0.5))
    wh.box("Roof", (-0.51, 9, -0.51), (0.51, 10.5, 0.51), 0.6)
    for a in (-0.3, 0.05):
        wh.quad("Doors", (a, 0, 0.504), (a + 0.25, 0, 0.504), (a + 0.25, 6, 0.504), (a, 6, 0.504))
    out["warehouse"] = wh
    # A shipping container, 12 m x 2.5 m x 2.6 m; the world tints it.
    ct = mm.Model()
    ct.material("Body", (0.7, 0.3, 0.2))
    ct.box("Body", (-1.25, 0, -6), (1.25, 2.6, 6))
    out["container"] = ct
    # A traffic light pole (its lamps are lit by the traffic system) and a bench.
    tl = mm.Model()
    tl.material("Pole", (0.2, 0.2, 0.22))
    tl.cylinder("Pole", (0, 2.0, 0), 0.1, 2.0, sides=6)
    tl.box("Pole", (-0.25, 3.0, -0.15), (0.25, 4.6, 0.15))
    out["traffic_light"] = tl
    be = mm.Model()
    be.material("Wood", (0.55, 0.38, 0.22))
    be.material("Iron", (0.2, 0.2, 0.22))
    be.box("Wood", (-0.9, 0.45, -0.25), (0.9, 0.55, 0.25))
    be.box("Wood", (-0.9, 0.55, 0.2), (0.9, 1.0, 0.27))
    for x in (-0.8, 0.8):
        be.box("Iron", (x - 0.05, 0, -0.25), (x + 0.05, 0.45, 0.25))
    out["bench"] = be
    return out


def write_landmark_meshes(folder):
    for name, model in landmark_meshes().items():
        doc, data = model.doc(name)
        mm.write_glb(folder / (name + ".glb"), doc, data)


# ---- the world document ----

BUILDING_PALETTE = [[0.82, 0.76, 0.66], [0.7, 0.45, 0.36], [0.55, 0.6, 0.68], [0.85, 0.82, 0.74],
                    [0.62, 0.66, 0.58], [0.78, 0.6, 0.42], [0.48, 0.5, 0.56], [0.9, 0.88, 0.84]]
HOUSE_PALETTE = [[0.95, 0.9, 0.78], [0.85, 0.72, 0.6], [0.75, 0.82, 0.88], [0.92, 0.85, 0.65], [0.8, 0.85, 0.74],
                 [0.95, 0.8, 0.78]]
SHED_PALETTE = [[0.7, 0.72, 0.75], [0.55, 0.62, 0.7], [0.75, 0.7, 0.6], [0.6, 0.62, 0.58]]
CONTAINER_PALETTE = [[0.75, 0.25, 0.18], [0.15, 0.35, 0.65], [0.2, 0.55, 0.35], [0.85, 0.6, 0.15],
                     [0.55, 0.55, 0.6]]

TV_TOWER_BLOCK = (-508.75, 249.4)  # the block south-west of downtown's central crossing
STADIUM_AT = (110.0, 193.75)
WATER_TOWER_AT = (-1825.0, 416.0)
WHEEL_AT = (-235.0, 1200.0)
POND = (-700.0, 1180.0, 90.0, 60.0)


def block_at(city_blocks, x, z):
    for b in city_blocks:
        x0, z0, x1, z1 = b["rect"]
        if x0 < x < x1 and z0 < z < z1:
            return b
    raise SystemExit("no block at %s, %s" % (x, z))


class World:
    def __init__(self, rng):
        self.rng = rng
        self.props = []
        self.solids = []  # static boxes: two a block, its pavement and what is built on it
        self.built = None

    def prop(self, mesh, x, y, z, yaw=0.0, scale=None, color=None, windows=False):
        p = {"mesh": mesh, "position": [r2(x), r2(y), r2(z)]}
        if yaw:
            p["yaw"] = r2(yaw)
        if scale is not None:
            p["scale"] = [r2(s) for s in scale] if isinstance(scale, (list, tuple)) else r2(scale)
        if color is not None:
            p["color"] = color
        if windows:
            p["windows"] = True
        self.props.append(p)

    def solid(self, x, y0, z, sx, sy, sz, yaw=0.0):
        """Something built: the block's one box of buildings grows over it."""
        if self.built is None:
            self.built = [x - sx / 2, z - sz / 2, x + sx / 2, z + sz / 2, y0 + sy]
        else:
            b = self.built
            b[0], b[1], b[2], b[3] = min(b[0], x - sx / 2), min(b[1], z - sz / 2), max(b[2], x + sx / 2), \
                max(b[3], z + sz / 2)
            b[4] = max(b[4], y0 + sy)

    def box(self, x0, y0, z0, x1, y1, z1):
        self.solids.append({"center": [r2((x0 + x1) / 2), r2((y0 + y1) / 2), r2((z0 + z1) / 2)],
                            "size": [r2(x1 - x0), r2(y1 - y0), r2(z1 - z0)]})

    def building(self, mesh, x, z, w, d, yscale, color, floors_h, windows=True, yaw=0.0):
        self.prop(mesh, x, KERB, z, yaw, [w, yscale, d], color, windows)
        if yaw in (90.0, 270.0):
            w, d = d, w
        self.solid(x, KERB, z, w, floors_h * yscale, d)

    def tree(self, x, z, pine=False):
        s = 0.8 + 0.5 * self.rng.random()
        self.prop("meshes/pine_tree" if pine else "meshes/tree", x, KERB, z, self.rng.random() * 360, s)

    def street_lights(self, rect):
        x0, z0, x1, z1 = rect
        for (lx, lz) in ((x0 + 1, z0 + 1), (x1 - 1, z0 + 1), (x0 + 1, z1 - 1), (x1 - 1, z1 - 1)):
            yaw = math.degrees(math.atan2((x0 + x1) / 2 - lx, (z0 + z1) / 2 - lz)) % 360 + 180
            self.prop("meshes/street_light", lx, KERB, lz, yaw)


# Floors of the building meshes times 3.5 m, their roof included.
BUILDING_HEIGHT = {"meshes/building_low": 10.9, "meshes/building_mid": 21.4, "meshes/building_tall": 35.4,
                   "meshes/building_tower": 56.4}


def downtown_block(w, b):
    x0, z0, x1, z1 = b["rect"]
    ix0, iz0, ix1, iz1 = x0 + SIDEWALK, z0 + SIDEWALK, x1 - SIDEWALK, z1 - SIDEWALK
    cw, cd = (ix1 - ix0) / 3, (iz1 - iz0) / 3
    cx_, cz_ = (x0 + x1) / 2, (z0 + z1) / 2
    far = math.hypot(cx_ - DOWNTOWN_CENTRE[0], cz_ - DOWNTOWN_CENTRE[1])
    kinds = ["meshes/building_low", "meshes/building_mid", "meshes/building_tall", "meshes/building_tower"]
    tower_block = x0 < TV_TOWER_BLOCK[0] < x1 and z0 < TV_TOWER_BLOCK[1] < z1
    for a in range(3):
        for c in range(3):
            if a == 1 and c == 1:
                continue  # the courtyard, behind the ring
            cx, cz = ix0 + cw * (a + 0.5), iz0 + cd * (c + 0.5)
            tall = w.rng.random() * 1.2 + max(0.0, 3.2 - far / 150)
            kind = kinds[min(3, int(tall))]
            w.building(kind, cx, cz, cw - 0.4, cd - 0.4, 0.85 + 0.3 * w.rng.random(), w.rng.choice(BUILDING_PALETTE),
                       BUILDING_HEIGHT[kind])
    if tower_block:
        w.prop("meshes/landmark_tv_tower", cx_, KERB, cz_)
    w.street_lights(b["rect"])
    # Trees line the avenues.
    for (ax, az, bx, bz) in ((x0 + 2, z0 + 2, x0 + 2, z1 - 2), (x1 - 2, z0 + 2, x1 - 2, z1 - 2),
                             (x0 + 2, z0 + 2, x1 - 2, z0 + 2), (x0 + 2, z1 - 2, x1 - 2, z1 - 2)):
        on_avenue = (ax == bx and abs(abs(ax - AVENUE_X) - AVENUE_WIDTH / 2 - 2) < 0.5) or \
                    (az == bz and abs(abs(az - AVENUE_Z) - AVENUE_WIDTH / 2 - 2) < 0.5)
        if not on_avenue:
            continue
        n = int(math.hypot(bx - ax, bz - az) / 16)
        for k in range(1, n):
            t = k / n
            w.tree(ax + (bx - ax) * t, az + (bz - az) * t)


def residential_block(w, b):
    x0, z0, x1, z1 = b["rect"]
    step, hw, hd = 30.0, 11.0, 9.0
    setback = SIDEWALK + 4.0 + hd / 2  # a front garden between the pavement and the door
    sides = [((x0, z0), (1, 0), 0.0), ((x1, z1), (-1, 0), 180.0), ((x0, z1), (0, -1), 90.0),
             ((x1, z0), (0, 1), 270.0)]
    for (sx, sz), (ux, uz), yaw in sides:
        length = abs(x1 - x0) if ux else abs(z1 - z0)
        n = int((length - 2 * setback - 4) / step)
        if n < 1:
            continue
        # Inward normal of this side.
        nx_, nz_ = (0, 1) if (ux, yaw) == (1, 0.0) else (0, -1) if ux else (1, 0) if uz == -1 else (-1, 0)
        start = (length - (n - 1) * step) / 2
        for k in range(n):
            t = start + k * step
            cx = sx + ux * t + nx_ * setback
            cz = sz + uz * t + nz_ * setback
            # Houses face the street: their +z (door and windows) points out of the block.
            face = math.degrees(math.atan2(-nx_, -nz_)) % 360
            sw, sd = (hw, hd) if face in (0.0, 180.0) else (hd, hw)
            ys = 0.8 + 0.35 * w.rng.random()
            w.prop("meshes/house", cx, KERB, cz, face, [hw, ys, hd], w.rng.choice(HOUSE_PALETTE), True)
            w.solid(cx, KERB, cz, sw, 8.5 * ys, sd)
            if w.rng.random() < 0.6:
                w.tree(cx + nx_ * (hd / 2 + 5) + ux * 6, cz + nz_ * (hd / 2 + 5) + uz * 6)
    # Back gardens: trees in the middle of the block.
    ix0, iz0, ix1, iz1 = x0 + 2 * setback + 8, z0 + 2 * setback + 8, x1 - 2 * setback - 8, z1 - 2 * setback - 8
    if ix1 > ix0 and iz1 > iz0:
        for _ in range(6):
            w.tree(ix0 + w.rng.random() * (ix1 - ix0), iz0 + w.rng.random() * (iz1 - iz0), w.rng.random() < 0.3)
    if x0 < WATER_TOWER_AT[0] < x1 and z0 < WATER_TOWER_AT[1] < z1:
        w.prop("meshes/landmark_water_tower", (x0 + x1) / 2, KERB, (z0 + z1) / 2)
        w.solid((x0 + x1) / 2, KERB, (z0 + z1) / 2, 10, 22, 10)
    w.street_lights(b["rect"])


def industrial_block(w, b):
    x0, z0, x1, z1 = b["rect"]
    ix0, iz0, ix1, iz1 = x0 + SIDEWALK + 8, z0 + SIDEWALK + 8, x1 - SIDEWALK - 8, z1 - SIDEWALK - 8
    harbour = z0 < SOUTH_Z[0]
    cols = 2 if ix1 - ix0 > 120 else 1
    rows = 2 if iz1 - iz0 > 120 else 1
    cw, cd = (ix1 - ix0) / cols, (iz1 - iz0) / rows
    for a in range(cols):
        for c in range(rows):
            cx, cz = ix0 + cw * (a + 0.5), iz0 + cd * (c + 0.5)
            if harbour and (a + c) % 2 == 1:
                # A yard of container stacks, each stack one container stretched to its height.
                rows_n, cols_n = min(8, int((cd - 10) / 5)), min(5, int((cw - 10) / 16))
                for r in range(rows_n):
                    for q in range(cols_n):
                        px = cx + (q - (cols_n - 1) / 2) * 16
                        pz = cz + (r - (rows_n - 1) / 2) * 5
                        levels = 1 + int(w.rng.random() * 3)
                        w.prop("meshes/container", px, KERB, pz, 90.0, [1, levels, 1],
                               w.rng.choice(CONTAINER_PALETTE))
                        w.solid(px, KERB, pz, 12, 2.6 * levels, 2.5)
                continue
            sw, sd = cw - 14 - 10 * w.rng.random(), cd - 14 - 10 * w.rng.random()
            ys = 0.8 + 0.5 * w.rng.random()
            w.prop("meshes/warehouse", cx, KERB, cz, 0.0, [sw, ys, sd], w.rng.choice(SHED_PALETTE))
            w.solid(cx, KERB, cz, sw, 10.5 * ys, sd)
    w.street_lights(b["rect"])


def park_block(w, b, paths):
    x0, z0, x1, z1 = b["rect"]
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    # Paths: round the edge, across both diagonals.
    e = SIDEWALK + 10
    ring = [(x0 + e, z0 + e), (x1 - e, z0 + e), (x1 - e, z1 - e), (x0 + e, z1 - e)]
    for k in range(4):
        paths.append((ring[k], ring[(k + 1) % 4], 4.0))
    paths.append((ring[0], ring[2], 3.0))
    paths.append((ring[1], ring[3], 3.0))

    def near_path(x, z):
        for (a, bb, width) in paths:
            dx, dz = bb[0] - a[0], bb[1] - a[1]
            l2 = dx * dx + dz * dz
            t = max(0.0, min(1.0, ((x - a[0]) * dx + (z - a[1]) * dz) / l2))
            if math.hypot(x - a[0] - dx * t, z - a[1] - dz * t) < width / 2 + 4:
                return True
        return False

    px, pz, prx, prz = POND
    has_pond = x0 < px < x1 and z0 < pz < z1
    has_wheel = x0 < WHEEL_AT[0] < x1 and z0 < WHEEL_AT[1] < z1
    placed = 0
    for _ in range(1600):
        if placed >= 260:
            break
        x = x0 + SIDEWALK + 4 + w.rng.random() * (x1 - x0 - 2 * SIDEWALK - 8)
        z = z0 + SIDEWALK + 4 + w.rng.random() * (z1 - z0 - 2 * SIDEWALK - 8)
        if near_path(x, z):
            continue
        if has_pond and ((x - px) / (prx + 8)) ** 2 + ((z - pz) / (prz + 8)) ** 2 < 1:
            continue
        if has_wheel and math.hypot(x - WHEEL_AT[0], z - WHEEL_AT[1]) < 40:
            continue
        w.tree(x, z, w.rng.random() < 0.25)
        placed += 1
    for k in range(4):
        (ax, az), (bx, bz) = ring[k], ring[(k + 1) % 4]
        for t in (0.3, 0.7):
            bxp, bzp = ax + (bx - ax) * t, az + (bz - az) * t
            yaw = math.degrees(math.atan2(cx - bxp, cz - bzp)) % 360
            w.prop("meshes/bench", bxp + (cx - bxp) * 0.02, KERB, bzp + (cz - bzp) * 0.02, yaw)
    if has_wheel:
        w.prop("meshes/landmark_wheel", WHEEL_AT[0], KERB, WHEEL_AT[1], 90.0)
        w.solid(WHEEL_AT[0], KERB, WHEEL_AT[1], 20, 28, 4)
    w.street_lights(b["rect"])


def offices_block(w, b):
    x0, z0, x1, z1 = b["rect"]
    if x0 < STADIUM_AT[0] < x1 and z0 < STADIUM_AT[1] < z1:
        cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
        w.prop("meshes/landmark_stadium", cx, KERB, cz, 90.0)
        w.solid(cx, KERB, cz, 90, 16, 120)
        w.street_lights(b["rect"])
        return
    ix0, iz0, ix1, iz1 = x0 + SIDEWALK + 6, z0 + SIDEWALK + 6, x1 - SIDEWALK - 6, z1 - SIDEWALK - 6
    cw, cd = (ix1 - ix0) / 2, (iz1 - iz0) / 3
    for a in range(2):
        for c in range(3):
            kind = "meshes/building_mid" if (a + c) % 2 else "meshes/building_tall"
            w.building(kind, ix0 + cw * (a + 0.5), iz0 + cd * (c + 0.5), cw - 12, cd - 12,
                       0.8 + 0.3 * w.rng.random(), w.rng.choice(BUILDING_PALETTE), BUILDING_HEIGHT[kind])
    w.street_lights(b["rect"])


def edge(w):
    """The wall round the city and the quay wall over the harbour, with the harbour's cranes and lighthouse."""
    boxes = []
    t = 1.0
    wx0, wx1, wz0, wz1 = EDGE["west"], EDGE["east"], EDGE["south"], EDGE["north"]
    for (cx, cz, sx, sz, h) in (((wx0 + wx1) / 2, wz1, wx1 - wx0 + t, t, WALL_HEIGHT),
                                (wx0, (wz0 + wz1) / 2, t, wz1 - wz0 + t, WALL_HEIGHT),
                                (wx1, (wz0 + wz1) / 2, t, wz1 - wz0 + t, WALL_HEIGHT),
                                ((wx0 + wx1) / 2, wz0, wx1 - wx0 + t, t, QUAY_WALL_HEIGHT)):
        boxes.append({"center": [r2(cx), r2(h / 2), r2(cz)], "size": [r2(sx), r2(h), r2(sz)]})
    # The walls drawn: stretched cubes, one per side.
    for bx in boxes:
        w.prop("meshes/cube", bx["center"][0], bx["center"][1], bx["center"][2], 0.0, bx["size"],
               [0.62, 0.58, 0.52])
    x = wx0 + 150
    while x < wx1 - 200:
        w.prop("meshes/landmark_crane", x, 0.0, (RING["south"] - AVENUE_WIDTH / 2 + wz0) / 2 + 2)
        x += 260
    w.prop("meshes/landmark_lighthouse", wx1 - 20, 0.0, wz0 + 10)
    return boxes


def city_world(rng, net):
    w = World(rng)
    city_blocks = blocks(net)
    paths = []
    for b in city_blocks:
        x0, z0, x1, z1 = b["rect"]
        w.box(x0, 0.0, z0, x1, KERB, z1)
        w.built = None
        {"downtown": downtown_block, "residential": residential_block, "industrial": industrial_block,
         "offices": offices_block}.get(b["district"], lambda ww, bb: park_block(ww, bb, paths))(w, b)
        if w.built:
            # One box over the block's buildings, no higher than a car needs to be stopped by.
            bx0, bz0, bx1, bz1, top = w.built
            w.box(bx0, KERB, bz0, bx1, min(top, 24.0), bz1)
    boxes = edge(w) + w.solids
    # Pedestrian spots: one on every fifth block's pavement.
    peds = []
    for b in city_blocks[::5]:
        x0, z0, x1, z1 = b["rect"]
        side = rng.randrange(4)
        mx, mz = (x0 + x1) / 2, (z0 + z1) / 2
        spot = [(mx, z0 + 2), (mx, z1 - 2), (x0 + 2, mz), (x1 - 2, mz)][side]
        peds.append([r2(spot[0]), KERB, r2(spot[1])])
    districts = {}
    for b in city_blocks:
        x0, z0, x1, z1 = b["rect"]
        d = districts.setdefault(b["district"], [x0, z0, x1, z1])
        d[0], d[1], d[2], d[3] = min(d[0], x0), min(d[1], z0), max(d[2], x1), max(d[3], z1)
    span_x, span_z = EDGE["east"] - EDGE["west"], EDGE["north"] - EDGE["south"]
    # Places to look at each district from, in a lane: downtown's avenue towards the TV tower, a residential street
    # by the water tower, the harbour's ring road along the quay, the avenue through the park to the big wheel, the
    # ring road past the stadium, and the ring's west side.
    viewpoints = [("downtown", (-744, 0, AVENUE_Z - 3), 90), ("residential", (-2075, 0, AVENUE_Z - 3), 90),
                  ("harbour", (-1500, 0, RING["south"] - 3), 90), ("park", (AVENUE_X + 3, 0, 880), 0),
                  ("stadium", (RING["east"] + 3, 0, 20), 0), ("ring", (RING["west"] + 3, 0, 0), 0)]
    doc = {
        "roadNetwork": "roads/city",
        "sun": {"rotation": [50, 170, 0], "color": [1.0, 0.96, 0.88], "intensity": 1.1},
        "ambient": [0.42, 0.45, 0.5],
        "fog": {"color": [0.7, 0.76, 0.82], "density": 0.0012},
        "ground": {"center": [r2((EDGE["west"] + EDGE["east"]) / 2), -0.5, r2((EDGE["south"] + EDGE["north"]) / 2)],
                   "size": [r2(span_x), 1.0, r2(span_z)]},
        "map": {"min": [MAP_BOX["minX"], MAP_BOX["minZ"]], "max": [MAP_BOX["maxX"], MAP_BOX["maxZ"]]},
        "districts": [{"name": name, "min": [r2(d[0]), r2(d[1])], "max": [r2(d[2]), r2(d[3])]}
                      for name, d in sorted(districts.items())],
        "viewpoints": [{"name": n, "position": [r2(p[0]), r2(p[1]), r2(p[2])], "yaw": y} for n, p, y in viewpoints],
        "pavements": [[r2(v) for v in b["rect"]] for b in city_blocks if b["district"] != "park"],
        "junctions": net.junctions(),
        "walkers": 40,
        "trafficPool": {"cars": 60, "laneOffset": 3.0, "speedLimit": 12.0, "spawnRadius": [140, 320],
                        "removeRadius": 380},
        "boxes": boxes,
        "props": [{"mesh": "meshes/city_roads", "position": [0, 0, 0]}] + w.props,
        "traffic": [], "pedestrians": peds,
    }
    return doc, city_blocks, paths


def city_inside(p):
    return MAP_BOX["minX"] <= p[0] <= MAP_BOX["maxX"] and MAP_BOX["minZ"] <= p[2] <= MAP_BOX["maxZ"]
