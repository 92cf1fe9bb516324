"""The 25 level layouts of the gameplay scene, by level index.

Mission 0 plays indices 0-14, mission 1 plays 10-24 (the selected level + 10), so 10-14
are shared; the replay missions 2-5 play 0-14. Every level has its own piece of road
("lane") toward +z from z = 0:
  A  x =   0   the main truck's road
  B  x = -40   the motor pool, where the supply truck stands; levels driven with it
               (selected level 1, 6, 8 in either mission: indices 1, 6, 8, 11, 16, 18)
               start here, because the level controller only places the main truck
  C  x =  40   beside the airfield (the "plane" levels 3 and 7: indices 3, 7, 13, 17)
Positions are lane-relative: a step's place is z (on the lane, facing +z) or a pose
(dx, z, yaw) from the layout helpers below. No bay lies on the lane: every one stands in
a walled pocket, between parked trucks, in a yard or at the closed end of an alley too
narrow to turn in (backed into, or backed out of), so that driving straight on, or round
in any fixed circle, reaches none of them. Manoeuvres are taught one at a time: mission 0
turns into pockets (0), parks at the kerb (1), threads a narrow gate (2), follows
checkpoints (4), backs into an alley (5), turns round in a dead end (9), works a tight
yard (10); mission 1 starts at the yard (10); the last levels of each combine them.
Steps are the objective chain, in order: only the first is live when the level starts;
each parking zone reveals the next step when it completes (its goNext).
  load P      MyParking loading bay (cargo is shown on the truck)
  stage P     Player_controller stage goal      point P   Pointers stage goal
  fuel P      FirstPoint fuel stop (only where the selected level is 2, 7 or 14 in
              every mission that plays the index: 2, 7, 17, 24)
  route zs    a checkpoint route on the lane; its last gate reveals the next step
  final P n   Player_controllerFinal, with n soldiers who then walk to the truck
  dest z P    drive through "Final2" at z on the lane, then park in "FinalDestination" at P
Hazards stand beside the road (dx is across the road, z along it):
  barrier / drum (tag "obstacles", 0.35 health a hit), explosives (tag "Fail"),
  civilian (tag "Human"), pond (ForFail volume, tag "Fail").
  board z_gate step n: a gate on the road that sends n soldiers to the stage goal of step.
Walls are (dx, z, width, depth, yaw) concrete blocks 2.2 m high (a sixth number: another
height, as for a kerb); parked are (dx, z) trucks; ramps
are walled loading ramps (terrain.dock_ramp) given as (dx, z, yaw, run, grade, top), and
a bay on one has the pose (dx, z, yaw, y, pitch).
"""

import math

LANES = {"A": 0.0, "B": -40.0, "C": 40.0}
TRUCK_WIDTH = 2.5
GATE_GAP = TRUCK_WIDTH + 0.6
KERB_HEIGHT = 0.15


def local_to_lane(pose, lx, lz):
    """A point given in a bay's own frame (x across, z along the bay) in lane coordinates."""
    dx, z, yaw = pose
    a = math.radians(yaw)
    return (dx + lx * math.cos(a) + lz * math.sin(a), z - lx * math.sin(a) + lz * math.cos(a))


def pocket(side, z, yaw):
    """A bay walled on three sides; its mouth faces back along `yaw` toward the lane.
    yaw 90 on the right (side +1) is a bay square to the road; 135 is angled so that it is
    only entered after passing it (in reverse, or by turning round)."""
    yaw = yaw * side
    a = math.radians(yaw)
    mouth = 4.4  # the mouth stands this far off the lane's middle
    centre = (side * (mouth + 5.5 * abs(math.sin(a))), z - 5.5 * math.cos(a))
    pose = (round(centre[0], 2), round(centre[1], 2), yaw)
    walls = []
    for lx, lz, w, d in ((0, 6.1, 7.4, 0.6), (-3.5, 0, 0.6, 12.4), (3.5, 0, 0.6, 12.4)):
        x, zz = local_to_lane(pose, lx, lz)
        walls.append((round(x, 2), round(zz, 2), w, d, yaw))
    return pose, walls


def alley(side, z, depth=4.0):
    """A bay at the end of a walled dead-end alley square to the road, too narrow to turn
    in (5 m between the walls for a 6.8 m truck): the truck backs in, or drives in and
    backs all the way out again. `depth` is the alley's length before the bay."""
    yaw = 90 * side
    mouth = 4.4
    pose = (side * (mouth + depth + 5.5), z, yaw)
    length = depth + 11.6
    walls = []
    for lx, lz, w, d in ((0, 6.1, 6.2, 0.6), (-2.8, 5.8 - length / 2, 0.6, length), (2.8, 5.8 - length / 2, 0.6, length)):
        x, zz = local_to_lane(pose, lx, lz)
        walls.append((round(x, 2), round(zz, 2), w, d, yaw))
    return pose, walls


def parallel(side, z):
    """A kerb-side bay between two parked trucks, with the kerb wall behind it and a low
    kerb along the bay's outer line: a wheel parked too far out rides up on it."""
    dx = side * 5.9
    pose = (dx, z, 0)
    parked = [(dx + side * 0.2, z - 9.6), (dx + side * 0.2, z + 9.6)]
    walls = [(side * 8.7, z, 0.6, 34, 0), (side * 8.3, z, 0.3, 34, 0, KERB_HEIGHT)]
    return pose, parked, walls


def gate_wall(z, gap_dx, gap=GATE_GAP, half=13.5):
    """A wall across the road with one opening `gap` wide at gap_dx."""
    lo, hi = gap_dx - gap / 2, gap_dx + gap / 2
    return [((lo - half) / 2, z, lo + half, 0.6, 0), ((hi + half) / 2, z, half - hi, 0.6, 0)]


def yard(side, z):
    """A tight walled yard beside the road, entered through one gap; the bay is inside."""
    x0, x1 = side * 4.2, side * 17.5
    near, far = z - 13, z + 13
    xm = (x0 + x1) / 2
    w = abs(x1 - x0)
    walls = [(xm, far, w, 0.6, 0), (xm, near, w, 0.6, 0), (x1, z, 0.6, 26, 0),
             # The road side, open for 8 m at the near end.
             (x0, z + 4, 0.6, 18, 0)]
    pose = (side * 12.6, z + 4.5, 0)
    props = [("crates", side * 7.8, z + 9.5), ("barrels", side * 15.2, z - 10.0)]
    return pose, walls, props


def dead_end(length=26):
    """The start faces a closed end (yaw 180) in a walled lane 9 m wide: turn round first."""
    return [(-4.8, length / 2 - 4, 0.6, length, 0), (4.8, length / 2 - 4, 0.6, length, 0), (0, -4.3, 10.2, 0.6, 0)]


def dock(side, z, run=20.0, grade=0.12, top=4.0):
    """A bay halfway up a walled loading ramp square to the road, closed at its top: the
    truck drives up into it and backs down again. Released after loading on the grade, a
    truck off the handbrake rolls back down and out across the road."""
    yaw = 90 * side
    mouth = 4.4
    along = run / 2
    pose = (side * (mouth + along), z, yaw, round(along * grade + 0.02, 3), round(-math.degrees(math.atan(grade)), 2))
    return pose, (side * mouth, z, yaw, run, grade, top)


def L(lane, desc, kind, steps, hazards=(), props=(), walls=(), parked=(), start_yaw=0, start_z=0, ramps=()):
    return {"lane": lane, "desc": desc, "kind": kind, "steps": list(steps), "hazards": list(hazards),
            "props": list(props), "walls": list(walls), "parked": list(parked), "start_yaw": start_yaw,
            "start_z": start_z, "ramps": list(ramps)}


def _levels():
    out = []
    # ---- mission 0 --------------------------------------------------------------------
    # 0: one thing to learn: turn into a pocket square to the road.
    p1, w1 = pocket(1, 40, 90)
    p2, w2 = pocket(-1, 95, 90)
    out.append(L("A", "Basic training: turn into the yellow bay to load timber, then into the green bay.",
                 "square pockets", [("load", p1), ("final", p2, 3)],
                 [("barrier", -9, 30), ("drum", 9, 75)], [("tent", -13, 120), ("sentry", 16, 120)], w1 + w2))
    # 1: supply truck, a parallel bay.
    p1, k1, w1 = parallel(1, 55)
    p2, w2 = pocket(-1, 100, 90)
    out.append(L("B", "Take the supply truck out and park it between the two trucks at the kerb, then at camp.",
                 "parallel", [("stage", p1), ("final", p2, 2)],
                 [("drum", -8, 25), ("drum", 8, 80)], [("tent", -13, 125)], w1 + w2, k1))
    # 2: fuel stop in a pocket, load after a narrow gate.
    p1, w1 = pocket(-1, 35, 90)
    p2, w2 = pocket(1, 95, 90)
    p3, w3 = pocket(-1, 140, 90)
    out.append(L("A", "Fill up at the fuel stop, squeeze through the gate, load the crates and into the camp bay.",
                 "narrow gate", [("fuel", p1), ("load", p2), ("final", p3, 3)],
                 [("barrier", 9, 50), ("explosives", 14, 125)], [("barrels", 12, 20)],
                 w1 + w2 + w3 + gate_wall(65, -4.5)))
    # 3: airfield: a yard at the hangar, then an angled pocket by the apron.
    p1, w1, y1 = yard(1, 45)
    p2, w2 = pocket(-1, 95, 90)
    p3, w3 = pocket(1, 140, 90)
    out.append(L("C", "Airfield run: load in the hangar yard, check in at the apron and into the bay by the plane.",
                 "tight yard", [("load", p1), ("point", p2), ("final", p3, 2)],
                 [("drum", -9, 120), ("civilian", -15, 60)], y1, w1 + w2 + w3, start_yaw=-20))
    # 4: checkpoints, then a pocket.
    p1, w1 = pocket(1, 130, 90)
    out.append(L("A", "Training ground: pass every checkpoint in order, then into the green bay.",
                 "route and pocket", [("route", [30, 60, 90]), ("final", p1, 3)],
                 [("barrier", -8, 45), ("barrier", 8, 75), ("pond", -15, 110)],
                 [("watchtower", -13, 60), ("sentry", -16, 140)], w1))
    # 5: backing in: the camp bay stands at the end of an alley too narrow to turn in.
    p1, w1 = pocket(1, 55, 90)
    p2, w2 = alley(-1, 105)
    out.append(L("A", "Outpost pick-up: collect the squad at the pocket on the right, then back the truck down "
                 "the narrow alley on the left into the camp bay.",
                 "outpost and alley", [("stage", p1), ("final", p2, 2)],
                 [("board", 36, 0, 3), ("drum", -8, 78), ("civilian", 14, 85)], [("tent", 13, 30)],
                 w1 + w2, start_yaw=-60))
    # 6: supply truck: yard then parallel.
    p1, w1, y1 = yard(-1, 45)
    p2, k2, w2 = parallel(1, 95)
    p3, w3 = pocket(-1, 140, 90)
    out.append(L("B", "Sawmill: load timber in the yard, stop at the kerb between the trucks, park at the camp.",
                 "yard and kerb", [("load", p1), ("stage", p2), ("final", p3, 2)],
                 [("barrier", 9, 60), ("pond", 15, 140)], y1, w1 + w2 + w3, k2))
    # 7: airfield: fuel, then the destination gates.
    p1, w1 = pocket(1, 35, 90)
    p2, w2, y2 = yard(-1, 110)
    out.append(L("C", "Refuel by the airfield, drive through the gate and park in the hangar yard.",
                 "yard finish", [("fuel", p1), ("dest", 70, p2)],
                 [("drum", 9, 60), ("explosives", 15, 90)], y2, w1 + w2, start_yaw=15))
    # 8: supply truck: ammunition run with a narrow gate and mines.
    p1, w1 = pocket(-1, 40, 90)
    p2, w2 = pocket(1, 150, 90)
    out.append(L("B", "Ammunition run: load the boxes, follow the checkpoints past the mines, into the bay.",
                 "mines and gate", [("load", p1), ("route", [75, 105]), ("final", p2, 2)],
                 [("explosives", -12, 65), ("explosives", 12, 90), ("explosives", -12, 118)], [],
                 w1 + w2 + gate_wall(125, 4.2, 3.4)))
    # 9: a three-point turn: the truck starts nose to the closed end of a narrow lane.
    p1, w1 = pocket(-1, 50, 90)
    p2, w2 = pocket(1, 100, 90)
    out.append(L("A", "Dead end: turn the truck round in the narrow lane (forward, back, forward), "
                 "load at the left bay and park on the right.",
                 "dead-end turn", [("load", p1), ("final", p2, 3)],
                 [("barrier", 8, 45), ("drum", -8, 75), ("civilian", 15, 125)],
                 [("tent", 13, 120)], w1 + w2 + dead_end(), start_yaw=180, start_z=10))
    # ---- shared by both missions (mission 0: selected 10-14, mission 1: selected 0-4) ---
    # 10 (mission 1 starts here): the tight yard.
    p1, w1, y1 = yard(1, 45)
    p2, w2 = pocket(-1, 100, 90)
    out.append(L("A", "Fuel drums for the forward base: load in the cramped yard without touching the stores, "
                 "then into the base bay.",
                 "tight yard", [("load", p1), ("final", p2, 3)],
                 [("drum", -9, 20), ("barrier", 9, 80)], y1 + [("barrels", -13, 40)], w1 + w2, start_yaw=30))
    # 11: supply truck
    p1, w1 = pocket(1, 45, 90)
    p2, w2 = alley(-1, 100)
    out.append(L("B", "From the motor pool to the hospital tents: into the aid post, then back down the alley "
                 "to the tents.",
                 "pocket and alley", [("stage", p1), ("final", p2, 2)],
                 [("civilian", 15, 70), ("drum", 9, 125)], [("tent", -14, 130)], w1 + w2))
    # 12: the loading bay halfway up a ramp; a man stands across the road below it.
    p1, r1 = dock(-1, 40)
    p2, w2 = pocket(1, 160, 90)
    out.append(L("A", "Crates for the gate: load halfway up the ramp on the left. On the slope hold the "
                 "handbrake (P, Space or A) until you drive off, or the truck rolls back across the "
                 "road. Then the checkpoints and the gate bay.",
                 "ramp, route and pocket", [("load", p1), ("route", [80, 110]), ("final", p2, 2)],
                 [("civilian", 10, 40), ("barrier", -10.5, 62), ("pond", 15, 95)], [("wall", -14, 150)],
                 w2, ramps=[r1]))
    # 13: airfield
    p1, w1, y1 = yard(-1, 45)
    p2, w2 = pocket(1, 125, 90)
    out.append(L("C", "Airfield cargo: load in the hangar yard, drive through the gate and into the apron bay.",
                 "yard and pocket", [("load", p1), ("dest", 90, p2)],
                 [("drum", 9, 65), ("civilian", -15, 110)], y1, w1 + w2, start_yaw=-30))
    # 14: long haul, the last of mission 0: everything once.
    p1, w1 = pocket(1, 40, 90)
    p2, k2, w2 = parallel(-1, 80)
    p3, w3 = alley(1, 135)
    out.append(L("A", "Long haul: turn round in the dead end, load, park at the kerb between the trucks, "
                 "through the narrow gate and back into the alley bay.",
                 "dead end and all kinds", [("load", p1), ("stage", p2), ("final", p3, 3)],
                 [("barrier", 9, 62), ("explosives", -15, 150)], [],
                 w1 + w2 + w3 + dead_end() + gate_wall(108, -1.0), k2, start_yaw=180, start_z=10))
    # ---- mission 1 only (selected 5-14) --------------------------------------------------
    # 15
    p1, w1 = pocket(-1, 50, 90)
    p2, k2, w2 = parallel(1, 100)
    p3, w3 = alley(-1, 145)
    out.append(L("A", "Collect the squad at the outpost, load at the kerb, back into the camp alley.",
                 "outpost, kerb, alley", [("stage", p1), ("load", p2), ("final", p3, 3)],
                 [("board", 32, 0, 3), ("barrier", 8, 70), ("drum", 9, 125)], [("tent", 14, 30)],
                 w1 + w2 + w3, k2, start_yaw=90))
    # 16: supply truck
    p1, k1, w1 = parallel(-1, 40)
    p2, w2 = pocket(1, 150, 90)
    out.append(L("B", "Timber run: load at the kerb, follow the checkpoints through the gate, park at camp.",
                 "kerb and gate", [("load", p1), ("route", [75, 105]), ("final", p2, 2)],
                 [("drum", 8, 58), ("pond", -15, 90)], [("tent", -14, 150)],
                 w1 + w2 + gate_wall(125, -4.2, 2.8), k1))
    # 17: airfield
    p1, w1 = pocket(-1, 35, 90)
    p2, w2 = pocket(1, 80, 90)
    p3, w3, y3 = yard(-1, 160)
    out.append(L("C", "Refuel, into the hangar bay, drive through the gate and park in the yard.",
                 "fuel, pockets, yard", [("fuel", p1), ("load", p2), ("dest", 120, p3)],
                 [("barrier", 8, 58), ("civilian", 15, 110)], y3, w1 + w2 + w3, start_yaw=20))
    # 18: supply truck
    p1, w1 = pocket(1, 45, 90)
    p2, k2, w2 = parallel(-1, 150)
    out.append(L("B", "Medical supplies: stop at the aid post, take the checkpoints past the mines, park at the kerb.",
                 "mines and kerb", [("stage", p1), ("route", [75, 105]), ("final", p2, 2)],
                 [("explosives", -12, 65), ("explosives", 12, 90), ("explosives", -12, 120)], [("tent", 14, 170)],
                 w1 + w2, k2))
    # 19
    p1, w1 = alley(1, 140)
    out.append(L("A", "Checkpoint sprint: four gates in a row, thread the narrow gate, then back into the alley bay.",
                 "route, gate, alley", [("route", [25, 50, 75, 100]), ("final", p1, 3)],
                 [("barrier", -8, 38), ("barrier", 8, 62), ("drum", -8, 88), ("pond", -15, 130)],
                 [], w1 + gate_wall(118, 1.5), start_yaw=-90, start_z=5))
    # 20: airfield
    p1, w1, y1 = yard(1, 45)
    p2, k2, w2 = parallel(-1, 95)
    p3, w3 = alley(1, 140)
    out.append(L("C", "Three stops before dark: the yard, the kerb between the trucks and back into the alley.",
                 "yard, kerb, alley", [("load", p1), ("point", p2), ("final", p3, 3)],
                 [("drum", -9, 60), ("civilian", -15, 140)], y1, w1 + w2 + w3, k2, start_yaw=-25))
    # 21: airfield
    p1, w1 = pocket(-1, 40, 90)
    p2, w2 = alley(1, 110)
    out.append(L("C", "Hill camp: into the loading bay, through the two narrow gates and back into the camp alley.",
                 "gates and alley", [("load", p1), ("final", p2, 2)],
                 [("barrier", 8, 55), ("barrier", -8, 100)], [("crates", 13, 40)],
                 w1 + w2 + gate_wall(68, 2.5) + gate_wall(86, -2.5), start_yaw=45))
    # 22
    p1, w1, y1 = yard(-1, 45)
    p2, w2 = pocket(1, 150, 90)
    out.append(L("A", "Ammunition: load in the yard, pass the checkpoints, thread the gate, park at the depot.",
                 "yard and gate", [("load", p1), ("route", [80, 105]), ("final", p2, 2)],
                 [("explosives", 14, 70), ("barrier", -8, 95)], y1 + [("wall", -14, 150)],
                 w1 + w2 + gate_wall(125, 4.5), start_yaw=-45))
    # 23: airfield
    p1, w1 = pocket(1, 50, 90)
    p2, w2 = pocket(-1, 100, 90)
    p3, k3, w3 = parallel(1, 150)
    out.append(L("C", "Escort: pick up soldiers at two posts and bring them to the kerb by the camp.",
                 "two outposts", [("stage", p1), ("stage", p2), ("final", p3, 3)],
                 [("board", 32, 0, 2), ("board", 82, 1, 2), ("barrier", -8, 65), ("drum", 9, 120)],
                 [("tent", 14, 25)], w1 + w2 + w3, k3))
    # 24: the last of mission 1: everything.
    p1, w1 = pocket(-1, 35, 90)
    p2, k2, w2 = parallel(1, 80)
    p3, w3 = alley(-1, 190)
    out.append(L("A", "Final mission: turn round, refuel, load at the kerb, the checkpoints and the gate, then back "
                 "into the alley at home.",
                 "everything", [("fuel", p1), ("load", p2), ("route", [115, 145]), ("final", p3, 4)],
                 [("barrier", -8, 58), ("explosives", 14, 130), ("civilian", 15, 100)], [],
                 w1 + w2 + w3 + dead_end() + gate_wall(165, -4.5), k2, start_yaw=180, start_z=10))
    return out


LEVELS = _levels()
# The plane's and the forklift's levels are laid out with their airfield and depot.
import airfield  # noqa: E402
import depot  # noqa: E402
for _index, _layout in sorted({**airfield.levels(), **depot.levels()}.items()):
    LEVELS[_index] = _layout

# The autopilot's own time on each level (seconds from the briefing's OK to the result),
# from the end-to-end runs of missions 0 and 1 (the slower where both play it); the limit gives it a margin that shrinks over a mission's
# fifteen levels from 1.8 to 1.3 (the shared 10-14 take mission 1's easier margin).
AUTOPILOT_SECONDS = {
    0: 34.8,
    1: 46.5,
    2: 81.5,
    3: 127.3,
    4: 31.2,
    5: 68.6,
    6: 65.3,
    7: 76.8,
    8: 82.0,
    9: 65.4,
    10: 70.0,
    11: 56.9,
    12: 90.9,
    13: 101.1,
    14: 94.2,
    15: 90.1,
    16: 115.0,
    17: 201.8,
    18: 98.3,
    19: 63.3,
    20: 112.4,
    21: 79.0,
    22: 98.2,
    23: 75.7,
    24: 89.3,
}


def margin(index):
    k = index if index < 10 else index - 10
    return 1.8 - 0.5 * k / 14.0


def timer(index):
    t = AUTOPILOT_SECONDS.get(index)
    if t is None:
        return 400.0  # not measured yet
    return float(int(math.ceil(t * margin(index) / 5.0)) * 5)


# The selected level that plays each index, per mission (None: that mission never does).
def selected_levels(index):
    out = []
    if index <= 14:
        out.append(index)          # mission 0
    if index >= 10:
        out.append(index - 10)     # mission 1
    return out


FUEL_LEVELS = (2, 7, 14)
SECOND_VEHICLE_LEVELS = (1, 6, 8)
PLANE_LEVELS = (3, 7)
