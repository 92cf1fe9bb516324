"""The ground and the roads of the gameplay scene (content/README.md, "Ground and roads").

The ground is one height field (engine Terrain): GRID_COLS x GRID_ROWS samples SPACING m
apart from GRID_ORIGIN, heights in centimetres. The wheels run on it everywhere. It is
flat at y = 0 over the level area (LEVEL_AREA): the three lanes with every bay, yard and
pocket beside them, the motor pool, the cross road, the airfield and room round the
starts. Hills rise round it, a creek cuts a valley across the north road, and the
ground under every road follows the road's own height.

Roads are RoadSpline objects: control points through which the road curves, a width,
kerbs and barriers as stretches (side, from, to in metres along the road) that leave
gaps at junctions, a bridge deck with rails over the creek and a ramp up the hill.
The lanes of levels.py stay straight (every layout is placed along them); the curves
are the roads that join them to the airfield, the depot and the hills.

`slope(...)` gives a level a ramp whose grade rolls a truck back without the handbrake;
`dock_ramp(...)` a walled loading ramp closed at its top, for a bay on the grade.
"""

import math

from content_lib import mesh, obj, r3, shape, solid_box

GRID_ORIGIN = (-380.0, -300.0)
SPACING = 8.0
GRID_COLS = 99
GRID_ROWS = 105
HEIGHT_STEP = 0.01

# Where the ground is flat: the lanes and their bays (x +-58 round each lane, z -45..235),
# the depot west of lane B, the airfield east of lane C, and room round the starts for a
# truck driven in wide circles (hills there would turn it into a bay by chance).
FLAT = (-200.0, 230.0, -170.0, 238.0)
HILL_RISE = 55.0   # metres over which the hills grow out of the flat
ROAD_Y = 0.01      # a flat road's deck over the ground
# No dip goes under y = 0 here: the levels' bays, walls and props stand at 0.
LEVEL_AREA = ((-260.0, 260.0), (-160.0, 360.0))

BRIDGE = {"z": 395.0, "half": 16.0}  # the creek's line and the bridge's half span
CREEK_FLOOR = -4.0


def _smooth(e0, e1, x):
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def _hash(ix, iz):
    h = (ix * 374761393 + iz * 668265263) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def _noise(x, z, cell):
    gx, gz = x / cell, z / cell
    ix, iz = math.floor(gx), math.floor(gz)
    fx, fz = gx - ix, gz - iz
    fx, fz = fx * fx * (3 - 2 * fx), fz * fz * (3 - 2 * fz)
    a, b = _hash(ix, iz), _hash(ix + 1, iz)
    c, d = _hash(ix, iz + 1), _hash(ix + 1, iz + 1)
    return (a + (b - a) * fx) * (1 - fz) + (c + (d - c) * fx) * fz


def _outside_flat(x, z):
    x0, x1, z0, z1 = FLAT
    dx = max(x0 - x, 0.0, x - x1)
    dz = max(z0 - z, 0.0, z - z1)
    return math.hypot(dx, dz)


def _hills(x, z):
    d = _outside_flat(x, z)
    if d <= 0:
        return 0.0
    n = 0.55 * _noise(x, z, 90) + 0.3 * _noise(x + 17, z - 31, 40) + 0.15 * _noise(x - 5, z + 9, 17)
    h = _smooth(0, HILL_RISE, d) * (4 + 34 * n * n) + 0.02 * d
    # The creek: a valley across the north, its floor under the bridge.
    k = math.exp(-((z - BRIDGE["z"] - 0.04 * (x - 40)) / 13.0) ** 2) * _smooth(0, 25, d)
    return h + (CREEK_FLOOR - h) * k


# ---- roads ------------------------------------------------------------------------------

def _catmull(pts, t):
    n = len(pts)
    t = min(max(t, 0.0), n - 1.0)
    i = min(int(t), n - 2)
    u = t - i
    p1, p2 = pts[i], pts[i + 1]
    p0 = pts[i - 1] if i > 0 else tuple(2 * a - b for a, b in zip(p1, p2))
    p3 = pts[i + 2] if i + 2 < n else tuple(2 * b - a for a, b in zip(p1, p2))
    return tuple(0.5 * ((2 * b) + (-a + c) * u + (2 * a - 5 * b + 4 * c - d) * u * u + (-a + 3 * b - 3 * c + d) * u ** 3)
                 for a, b, c, d in zip(p0, p1, p2, p3))


def road_line(points, step=2.0):
    """Samples of a road's centre line, as the engine cuts it."""
    out = [tuple(points[0])]
    for i in range(len(points) - 1):
        chord = math.dist(points[i], points[i + 1])
        pieces = max(1, math.ceil(chord / step))
        for k in range(1, pieces + 1):
            out.append(_catmull(points, i + k / pieces))
    return out


def _road(rid, name, points, width=8.0, kerbs=(), barriers=(), solid=False, thickness=0.0, kerb_height=0.18):
    comp = {"type": "RoadSpline", "points": [r3(p) for p in points], "width": width, "solid": solid,
            "material": "Road", "kerb_material": "Concrete", "barrier_material": "Barrier", "kerb_height": kerb_height}
    if thickness:
        comp["thickness"] = thickness
    if kerbs:
        comp["kerbs"] = [{"side": s, "from": round(a, 2), "to": round(b, 2)} for s, a, b in kerbs]
    if barriers:
        comp["barriers"] = [{"side": s, "from": round(a, 2), "to": round(b, 2)} for s, a, b in barriers]
    return {"id": rid, "name": name, "points": points, "width": width, "bridge": thickness > 0,
            "object": obj(rid, name, comps=[comp])}


def _both(ranges):
    return [(s, a, b) for a, b in ranges for s in (-1, 1)]


def _lane_roads(lanes):
    out = []
    for lane, x in lanes.items():
        out.append(_road("road_%s" % lane.lower(), "Road " + lane, [(x, ROAD_Y, -30), (x, ROAD_Y, 220)]))
    return out


def _hill_road():
    """North of lane A: a curve up to the creek, the bridge, then a ramp into the hills."""
    z, half = BRIDGE["z"], BRIDGE["half"]
    deck = 2.2
    pts = [(0, ROAD_Y, 220), (0, ROAD_Y, 250), (3, 0.3, 285), (8, 1.4, 325), (12, deck, 360), (14, deck, z - half - 4),
           (16, deck, z - half), (18, deck, z + half), (20, deck, z + half + 4), (30, 5.5, 440), (52, 10.0, 467),
           (80, 14.0, 485)]
    line = road_line(pts)
    dist = [0.0]
    for a, b in zip(line, line[1:]):
        dist.append(dist[-1] + math.dist(a, b))
    s_on = next(d for p, d in zip(line, dist) if p[2] >= z - half)
    s_off = next(d for p, d in zip(line, dist) if p[2] >= z + half)
    road = _road("hill_road", "Hill Road", pts, width=7.0, kerbs=_both([(24, s_on - 1), (s_off + 1, dist[-1])]),
                 barriers=_both([(s_on - 3, s_off + 3)]), solid=True, thickness=0.5)
    road["span"] = (s_on, s_off)
    # Piers from the creek bed to the deck's underside.
    lo, top = CREEK_FLOOR - 1.0, deck - 0.5
    pillars = [shape("bridge_pier_%d" % k, "Box", "Concrete", pos=(x, (lo + top) / 2, zz), scale=(5.5, top - lo, 1.2),
                     name="Bridge Pier") for k, (x, zz) in enumerate(((16.6, z - 5.5), (17.4, z + 5.5)))]
    return road, pillars


def _links():
    """The cross road behind the starts and the curves off it to the airfield and depot."""
    # No kerbs along it or the links off it: every level starts beside them, and a truck
    # may cross them anywhere (a kerb there would change where a fixed circle ends).
    cross = _road("cross_road", "Cross Road", [(-90, ROAD_Y + 0.002, -14), (90, ROAD_Y + 0.002, -14)])
    airfield = _road("airfield_link", "Airfield Link",
                     [(88, ROAD_Y + 0.004, -14), (100, ROAD_Y + 0.004, -8), (106, ROAD_Y + 0.004, 4),
                      (106, ROAD_Y + 0.004, 20)], width=7.0)
    depot = _road("depot_link", "Depot Link",
                  [(-88, ROAD_Y + 0.004, -14), (-94, ROAD_Y + 0.004, -20), (-90, ROAD_Y + 0.004, -32),
                   (-80, ROAD_Y + 0.004, -36)], width=7.0)
    return [cross, airfield, depot]


def roads(lanes):
    """Every road of the scene (dicts with the object under "object")."""
    hill, _ = _hill_road()
    return _lane_roads(lanes) + _links() + [hill]


# ---- the height field -------------------------------------------------------------------

def _road_grounds(all_roads):
    """(x, z, y, half width, span) per centre-line sample, for the ground under the roads."""
    out = []
    for rd in all_roads:
        line = road_line(rd["points"])
        d = 0.0
        prev = line[0]
        span = rd.get("span")
        for p in line:
            d += math.dist(prev, p)
            prev = p
            over_dip = span is not None and span[0] - 2 <= d <= span[1] + 2
            out.append((p[0], p[2], p[1] - (0.5 if rd["bridge"] else 0.05), rd["width"] / 2, over_dip))
    return out


def heights(all_roads):
    """The samples, in centimetres, row after row (+z), each row +x."""
    under = _road_grounds(all_roads)
    ox, oz = GRID_ORIGIN
    out = []
    for r in range(GRID_ROWS):
        z = oz + r * SPACING
        near = [u for u in under if abs(u[1] - z) < 30]
        for c in range(GRID_COLS):
            x = ox + c * SPACING
            h = _hills(x, z)
            if h != 0.0:
                best, weight, span = None, 0.0, False
                for ux, uz, uy, half, over_dip in near:
                    d = math.hypot(ux - x, uz - z) - half
                    # A grid step beyond the edge still at the road's height, so that the
                    # surface between samples never rises over the deck.
                    w = 1.0 - _smooth(SPACING, SPACING + 12.0, d)
                    if w > weight:
                        best, weight, span = uy, w, over_dip
                # Under the bridge the creek keeps its banks; only what rises to the deck
                # is cut away.
                if best is not None and (not span or h > best):
                    h += (best - h) * weight
            (sx0, sx1), (sz0, sz1) = LEVEL_AREA
            if sx0 - 1 <= x <= sx1 + 1 and sz0 - 1 <= z <= sz1 + 1:
                h = max(h, 0.0)
            out.append(int(round(h / HEIGHT_STEP)))
    return out


def ground_height(x, z, samples):
    """The height field's surface at (x, z), as the engine interpolates it (None off it)."""
    ox, oz = GRID_ORIGIN
    fx, fz = (x - ox) / SPACING, (z - oz) / SPACING
    if not (0 <= fx <= GRID_COLS - 1 and 0 <= fz <= GRID_ROWS - 1):
        return None
    c, r = min(int(fx), GRID_COLS - 2), min(int(fz), GRID_ROWS - 2)
    u, v = fx - c, fz - r
    s = lambda cc, rr: samples[rr * GRID_COLS + cc] * HEIGHT_STEP  # noqa: E731
    h00, h10, h01, h11 = s(c, r), s(c + 1, r), s(c, r + 1), s(c + 1, r + 1)
    if u + v <= 1:
        return h00 + (h10 - h00) * u + (h01 - h00) * v
    return h11 + (h01 - h11) * (1 - u) + (h10 - h11) * (1 - v)


def ground(all_roads):
    """The ground object: the height field with its collider and the Ground behaviour."""
    return [obj("ground", "Ground", pos=(GRID_ORIGIN[0], 0, GRID_ORIGIN[1]), comps=[
        {"type": "Terrain", "columns": GRID_COLS, "rows": GRID_ROWS, "spacing": SPACING, "height_step": HEIGHT_STEP,
         "material": "Ground", "steep_material": "Mountain", "steep_slope": 0.55, "high_height": 24,
         "texture_metres": 8.7, "steep_texture_metres": 10, "heights": heights(all_roads)},
        {"type": "Ground"}])]


def scenery(lanes):
    """The ground, every road and the bridge's piers; and the ground's samples."""
    rs = roads(lanes)
    _, piers = _hill_road()
    g = ground(rs)
    field = next(c for c in g[0]["components"] if c["type"] == "Terrain")
    return g + [r["object"] for r in rs] + piers, field["heights"]


# ---- a slope for a level ------------------------------------------------------------------

def slope(pid, parent, dx, z, yaw=0.0, run=22.0, grade=0.16, top=14.0, width=9.0):
    """A ramp in a level (lane-relative, like every level object): it rises `grade` over
    `run` metres along `yaw` from (dx, z), stays level for `top` metres, and comes down
    again. A truck stopped on the rise rolls back unless the handbrake holds it.
    Returns (objects, height_at) where height_at(along) gives the deck's height `along`
    metres from the foot, for placing a bay or props on it."""
    a = math.radians(yaw)
    fx, fz = math.sin(a), math.cos(a)
    rise = grade * run
    # Control points every few metres keep the curve straight and the grade even.
    prof = [(0.0, 0.0)]
    for k in range(1, 5):
        prof.append((run * k / 4, rise * k / 4))
    prof += [(run + top, rise)] + [(run + top + run * k / 4, rise * (1 - k / 4)) for k in range(1, 5)]
    pts = [(dx + fx * s, y + 0.02, z + fz * s) for s, y in prof]
    total = prof[-1][0]
    comp = {"type": "RoadSpline", "points": [r3(p) for p in pts], "width": width, "solid": True, "thickness": 0.3,
            "material": "Road", "kerb_material": "Concrete", "barrier_material": "Barrier",
            "barriers": [{"side": s, "from": 2.0, "to": round(total - 2.0, 2)} for s in (-1, 1)]}

    def height_at(along):
        if along <= run:
            return max(0.0, along) * grade
        if along <= run + top:
            return rise
        return max(0.0, rise - (along - run - top) * grade)

    return [obj(pid, "Ramp", parent, comps=[comp])], height_at


def dock_ramp(pid, parent, dx, z, yaw, run=20.0, grade=0.12, top=4.0, width=6.0):
    """A loading ramp in a level (lane-relative): from its foot at (dx, z) it rises `grade`
    over `run` metres along `yaw`, stays level for `top` metres and ends at a wall; walls
    run along both sides, tall enough over the deck to keep a truck on it. A truck stands
    on the grade only on the handbrake. Returns (objects, height_at) as slope() does."""
    a = math.radians(yaw)
    fx, fz = math.sin(a), math.cos(a)
    rise = grade * run
    prof = [(run * k / 4, rise * k / 4) for k in range(5)] + [(run + top + 0.6, rise)]
    pts = [(dx + fx * s, y + 0.02, z + fz * s) for s, y in prof]
    deck = {"type": "RoadSpline", "points": [r3(p) for p in pts], "width": width, "solid": True, "thickness": 0.3,
            "material": "Road", "kerb_material": "Concrete", "barrier_material": "Barrier"}
    o = [obj(pid, "Loading Ramp", parent, comps=[deck])]

    def wall(k, along, side, length, thick, height):
        x = dx + fx * along + fz * side
        zz = z + fz * along - fx * side
        o.append(obj("%s_w%d" % (pid, k), "Ramp Wall", parent, (round(x, 2), round(height / 2, 2), round(zz, 2)),
                     rot=(0, yaw, 0) if yaw else None, scale=(thick, height, length),
                     comps=[mesh("Box", "Concrete"), solid_box((1, 1, 1))]))

    end = run + top + 0.6
    half = width / 2 + 0.3
    k = 0
    # Each side in two lengths: lower by the foot, full height where the deck is high.
    for side in (-half, half):
        wall(k, run / 4, side, run / 2, 0.6, rise / 2 + 1.3)
        wall(k + 1, (run / 2 + end) / 2, side, end - run / 2, 0.6, rise + 1.3)
        k += 2
    wall(k, end - 0.3, 0.0, 0.6, width, rise + 1.3)

    def height_at(along):
        return min(max(0.0, along), run) * grade

    return o, height_at
