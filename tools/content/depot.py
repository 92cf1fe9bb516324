"""The depot yard west of the motor pool, and the four levels the forklift is driven in
(selected 6 and 8 in either mission: indices 6, 8, 16, 18).

A forklift level is a pallet job: take the pallet out of the rack (its ground bay; the
tines slide in between the runners), lift it, carry it and set it down in the small
marked square; the square counts the pallet's four corner markers, and it is too small
for the forklift's own wheels. Some levels end with the forklift parked at its charging
point, others with a second pallet set down. Poses are relative to the yard's aisle
(x = DEPOT_X, toward +z); every bay lies off it."""

import math

from content_lib import *  # noqa: F401,F403

DEPOT_X = -110.0
YARD_X = (-24.0, 24.0)
YARD_Z = (4.0, 76.0)
POOL = (-40.0, 0.0)  # where the supply truck stands: the level controller does not place it here
FORKLIFT_HOME = (-14.0, 10.0, 0)
ZONES = {"stage": "pallet_bay", "final": "forklift_bay", "drop": "pallet_drop"}


def environment():
    x0 = DEPOT_X
    (a, b), (c, d) = YARD_X, YARD_Z
    o = [shape("depot_floor", "Box", "Concrete", pos=(x0 + (a + b) / 2, 0.012, (c + d) / 2), scale=(b - a, 0.02, d - c),
               name="Depot Floor")]
    # The yard's fence: three sides and the north wall; open to the south.
    for k, (x, z, w, dd) in enumerate((((a + b) / 2, d, b - a, 0.4), (a, (c + d) / 2, 0.4, d - c),
                                       (b, (c + d) / 2, 0.4, d - c))):
        o.append(obj("depot_fence_%d" % k, "Depot Fence", pos=(x0 + x, 1.0, z), scale=(w, 2.0, dd),
                     comps=[mesh("Box", "Concrete"), solid_box((1, 1, 1))]))
    o.append(shape("depot_aisle", "Box", "Zone Load", pos=(x0, 0.03, (c + d) / 2), scale=(0.15, 0.02, d - c - 4),
                   name="Aisle Line"))
    o.append(inst("forklift", "forklift", pos=(x0 + FORKLIFT_HOME[0], 0.4, FORKLIFT_HOME[1])))
    return o


def extra_objects(n, L):
    """The forklift's start, the racks with their pallets, loose pallets."""
    root = "level_%d" % n
    o = [vehicle_start("L%d_forklift_start" % n, "Forklift Start", root, L["forklift_start"], 0.4, "forklift",
                       line=LINE_PALLET)]
    # The charging point counts the forklift's own wheels: its step says so when it comes out.
    for k, st in enumerate(L["steps"]):
        if st[0] == "final":
            step = "L%d_%s%d" % (n, st[0], k)
            o.append(obj(step + "_line", "Objective Words", step, comps=[objective_line(LINE_WHEELS)]))
    for k, (dx, z, yaw, side) in enumerate(L["racks"]):
        rid = "L%d_rack%d" % (n, k)
        o.append(inst(rid, "rack", root, pos=(dx, 0, z), rot=(0, yaw, 0) if yaw else None))
        # The pallet in the rack's ground bay (side -1 left, +1 right, looking in).
        if side:
            a = math.radians(yaw)
            px, pz = dx + side * 1.0 * math.cos(a), z - side * 1.0 * math.sin(a)
            o.append(inst("L%d_pallet%d" % (n, k), "pallet", root, pos=(round(px, 2), 0.02, round(pz, 2)),
                          rot=(0, yaw, 0) if yaw else None))
    return o


def L(desc, kind, steps, forklift_start, racks, hazards=(), walls=()):
    return {"lane": "B", "x": DEPOT_X, "desc": desc, "kind": kind, "steps": list(steps), "hazards": list(hazards),
            "props": [], "walls": list(walls), "parked": [],
            # The level controller places only the main truck; the start pose is the pool's.
            "start_dx": POOL[0] - DEPOT_X, "start_z": POOL[1], "start_yaw": 0,
            "zones": ZONES, "forklift_start": forklift_start, "racks": list(racks), "extra": extra_objects}


def levels():
    """Level index -> layout, for the indices the forklift is driven in."""
    return {
        # First pallet job: out of the rack, into the yellow square, then to the charging point.
        6: L("Depot: take the pallet out of the rack, set it down in the yellow square, then park the forklift.",
             "rack, square, charging point", [("stage", (10, 44, 0)), ("final", (-8, 22, 0), 0)], (6, 16, 0),
             [(-8, 50, 0, 1)], hazards=[("drum", 20, 66), ("barrier", -20, 36)], walls=[(-8, 51.2, 4.6, 0.3, 0)]),
        # The rack faces the other way: round it, out with the pallet, set down by the fence.
        8: L("Round the rack, take its pallet out, set it down by the fence and park at the charging point.",
             "behind the rack", [("stage", (-14, 64, 0)), ("final", (14, 14, 0), 0)], (-12, 14, 90),
             [(12, 50, 180, 1)], hazards=[("drum", -20, 30), ("barrier", 20, 70)], walls=[(12, 48.8, 4.6, 0.3, 0)]),
        # Two pallets from two racks, each into its own square.
        16: L("Two pallets: the near rack's into the first square, the far rack's into the green square.",
              "two racks, two squares", [("stage", (12, 24, 0)), ("drop", (-12, 66, 0), 0)], (4, 12, 0),
              [(-12, 40, 0, -1), (12, 62, 180, 1)], hazards=[("drum", 20, 44), ("barrier", -20, 20)],
              walls=[(-12, 41.2, 4.6, 0.3, 0), (12, 60.8, 4.6, 0.3, 0)]),
        # From the far end of the yard: the rack's right-hand pallet, the square by the fence.
        18: L("From the far end: take the rack's pallet, set it down in the square by the fence, park at the charging point.",
              "far start, square by the fence", [("stage", (-16, 20, 0)), ("final", (14, 64, 0), 0)], (-14, 66, 180),
              [(10, 40, 0, 1)], hazards=[("drum", -20, 50), ("barrier", 20, 56)],
              walls=[(10, 41.2, 4.6, 0.3, 0)]),
    }
