"""The airfield: the apron, taxiway lines and the hangar east of lane C, and the four
levels the cargo plane is driven in (selected 3 and 7 in either mission: indices 3, 7,
13, 17). Index 13 is also mission 0's selected level 13, driven with the army truck: its
stands are as open to a truck as to the plane.

Stands are plane-sized bays (40 x 34 m for a 30 m span and 24 m length; the fuel stand 36 x 30): the plane's four
markers stand at its wingtips, nose and tail, so a stand counts only once the whole
aircraft is inside. Poses are relative to the taxiway along the apron's west side
(x = AIRFIELD_X, toward +z): every stand lies east of it, so taxiing straight on reaches none."""

from content_lib import *  # noqa: F401,F403

AIRFIELD_X = 85.0
APRON_X = (-11.0, 71.0)        # the paved apron across, from the taxiway
APRON_Z = (-10.0, 235.0)
HANGAR_Z = (200.0, 232.0)      # front and back door lines
HANGAR_HALF = 23.0             # inner half width: a 30 m span with 8 m a side
HANGAR_X = 30.0
HANGAR_START = (HANGAR_X, 215.0, 180)  # inside the hangar, nose to the door
TRUCK_PARK = (65.0, 225.0, 180)   # the army truck waits beside the hangar
STAND_PREFAB = {"stage": "apron_stand", "point": "apron_point", "fuel": "apron_fuel", "final": "apron_final"}


def environment():
    x0 = AIRFIELD_X
    (a, b), (c, d) = APRON_X, APRON_Z
    o = [shape("apron", "Box", "plane", pos=(x0 + (a + b) / 2, 0.015, (c + d) / 2), scale=(b - a, 0.02, d - c),
               name="Airfield Apron")]
    # Taxiway centre lines: one along the apron, one into the hangar and the link between.
    o.append(shape("taxi_line", "Box", "Zone Load", pos=(x0, 0.03, 100), scale=(0.3, 0.02, 200),
                   name="Taxiway Line"))
    o.append(shape("taxi_line_hangar", "Box", "Zone Load", pos=(x0 + HANGAR_X, 0.03, 185), scale=(0.3, 0.02, 30),
                   name="Hangar Lead-in"))
    o.append(shape("taxi_link", "Box", "Zone Load", pos=(x0 + HANGAR_X / 2, 0.03, 170), scale=(HANGAR_X, 0.02, 0.3),
                   name="Taxiway Link"))
    # The hangar: open at both ends (the chase view behind a plane inside looks in through
    # the back), roof high over the tail (8 m).
    zd, zb = HANGAR_Z
    h = 16.5  # above the chase view that follows the plane out (14 m up)
    o.append(obj("hangar", "Hangar", pos=(x0 + HANGAR_X, 0, (zd + zb) / 2)))
    depth = zb - zd
    for k, (x, z, w, d) in enumerate(((-HANGAR_HALF - 0.4, 0, 0.8, depth), (HANGAR_HALF + 0.4, 0, 0.8, depth))):
        o.append(obj("hangar_wall_%d" % k, "Hangar Wall", "hangar", (x, h / 2, z), scale=(w, h, d),
                     comps=[mesh("Box", "Olive Dark"), solid_box((1, 1, 1))]))
    o.append(shape("hangar_roof", "Wedge", "Steel", "hangar", (0, h + 1.5, 0), (2 * HANGAR_HALF + 2, 3, depth + 1),
                   name="Hangar Roof"))
    o.append(shape("hangar_sign", "Box", "Zone Stage", "hangar", (0, h - 1.2, -depth / 2), (12, 1.6, 0.2),
                   name="Hangar Sign"))
    # Floodlight masts beyond the apron's far edge, more than half a wingspan out: on it
    # they stood where a plane leaving a stand swings its nose round, and 4 m out a plane
    # that ran wide off an east stand caught a wingtip on one.
    for k, z in enumerate((30, 90, 150)):
        o.append(obj("mast_%d" % k, "Floodlight Mast", pos=(x0 + b + 16, 6, z), scale=(0.4, 12, 0.4),
                     comps=[mesh("Cylinder", "Steel"), solid_box((1, 1, 1))]))
    o.append(inst("cargo_plane", "cargo_plane", pos=(x0 + HANGAR_X, 0.6, HANGAR_START[1]),
                  rot=(0, HANGAR_START[2], 0)))
    return o


def extra_objects(n, L):
    """The per-level objects beyond the objective chain: where the plane starts, the
    containers and fuel bowsers standing about."""
    root = "level_%d" % n
    o = [vehicle_start("L%d_plane_start" % n, "Plane Start", root, L["plane_start"], 0.6, "cargo_plane",
                       line=LINE_AIRCRAFT)]
    # Rows of shipping containers: 2.6 m high, under a wing, but planned around.
    for k, (dx, z, count, yaw) in enumerate(L["containers"]):
        cid = "L%d_cont%d" % (n, k)
        o.append(obj(cid, "Container Row", root, (dx, 1.3, z), rot=(0, yaw, 0) if yaw else None,
                     scale=(2.5, 2.6, 6.1 * count), comps=[solid_box((1, 1, 1))]))
        for j in range(count):
            o.append(shape("%s_%d" % (cid, j), "Box", ("Olive", "Zone Fuel", "Steel")[(n + j) % 3], cid,
                           (0, 0, (j + 0.5) / count - 0.5), (1, 1, 0.97 / count), name="Container"))
    return o


def L(desc, kind, steps, plane_start, truck_start=TRUCK_PARK, hazards=(), containers=(), props=()):
    return {"lane": "C", "x": AIRFIELD_X, "desc": desc, "kind": kind, "steps": list(steps),
            "hazards": list(hazards), "props": list(props), "walls": [], "parked": [],
            "start_dx": truck_start[0], "start_z": truck_start[1], "start_yaw": truck_start[2],
            "zones": STAND_PREFAB, "plane_start": plane_start, "containers": list(containers),
            "extra": extra_objects}


def levels():
    """Level index -> layout, for the indices the plane is driven in."""
    return {
        # First time at the controls: out of the hangar, a turn onto a stand beside the
        # taxiway, then on to the stand at the south end.
        3: L("Cargo plane: taxi out of the hangar onto the white stand, then park on the green stand.",
             "hangar and two stands", [("stage", (45, 140, 90)), ("final", (40, 60, 0), 0)], HANGAR_START,
             hazards=[("drum", 68, 120), ("barrier", -8, 100)], containers=[(8, 150, 3, 0)]),
        # Refuel at the bowser, then into the hangar: the door leaves 8 m a wingtip.
        7: L("Taxi to the fuel bowser, fill up, then put the plane away in the hangar.",
             "fuel and hangar", [("fuel", (40, 70, 0)), ("final", (HANGAR_X, 214, 0), 0)], (8, 15, 0),
             hazards=[("drum", -8, 120), ("barrier", 68, 30)], containers=[(66, 130, 2, 0), (8, 120, 2, 0)]),
        # Three stands down the apron (also the truck's: mission 0, level 14).
        13: L("Apron shuffle: the checking stand, the loading stand, then the stand by the containers.",
              "three stands", [("point", (45, 150, 0)), ("stage", (45, 95, 90)), ("final", (30, 30, 90), 0)],
              (40, 185, 270), truck_start=(66, 226, 180),
              hazards=[("barrier", 68, 60), ("drum", -8, 150)], containers=[(62, 40, 2, 0)]),
        # Fuel at the far end, a stand past the containers, back up to the stand by the hangar.
        17: L("Fuel up at the far end, load on the stand past the containers, then the stand before the hangar.",
              "fuel, containers, hangar stand", [("fuel", (30, 25, 90)), ("stage", (48, 110, 0)),
                                                ("final", (40, 165, 0), 0)], HANGAR_START,
              hazards=[("drum", 68, 60), ("barrier", -8, 80)], containers=[(20, 80, 3, 90), (66, 150, 2, 0)]),
    }
