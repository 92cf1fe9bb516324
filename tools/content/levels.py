"""The 25 level layouts of the gameplay scene, by level index.

Mission 0 plays indices 0-14, mission 1 plays 10-24 (the selected level + 10), so 10-14
are shared. Every level runs along one straight road ("lane") toward +z from z = 0:
  A  x =   0   the main truck's road
  B  x = -40   the motor pool, where the supply truck stands; levels driven with it
               (selected level 1, 6, 8 in either mission: indices 1, 6, 8, 11, 16, 18)
               start here, because the level controller only places the main truck
  C  x =  40   beside the airfield (the "plane" levels 3 and 7: indices 3, 7, 13, 17)
Steps are the objective chain, in order: only the first is live when the level starts;
each parking zone reveals the next step when it completes (its goNext).
  load z      MyParking loading bay (cargo is shown on the truck)
  stage z     Player_controller stage goal      point z   Pointers stage goal
  fuel z      FirstPoint fuel stop (only where the selected level is 2, 7 or 14 in
              every mission that plays the index: 2, 7, 17, 24)
  route zs    a checkpoint route; its last gate reveals the next step
  final z n   Player_controllerFinal, with n soldiers who then walk to the truck
  dest z1 z2  drive through "Final2" at z1, then "FinalDestination" at z2
Hazards stand beside the road (dx is across the road, z along it):
  barrier / drum (tag "obstacles", 0.35 health a hit), explosives (tag "Fail"),
  civilian (tag "Human"), pond (ForFail volume, tag "Fail").
  board z_gate z_goal n: a gate on the road that sends n soldiers into the stage goal.
"""

LANES = {"A": 0.0, "B": -40.0, "C": 40.0}


def L(lane, timer, desc, steps, hazards=(), props=()):
    return {"lane": lane, "timer": timer, "desc": desc, "steps": list(steps), "hazards": list(hazards),
            "props": list(props)}


LEVELS = [
    # ---- mission 0 --------------------------------------------------------------------
    L("A", 150, "Basic training: park in the yellow bay to load timber, then park in the green bay.",
      [("load", 40), ("final", 95, 3)],
      [("barrier", -7, 22), ("barrier", 7, 68)],
      [("tent", 13, 95), ("crates", -9, 40), ("sentry", 17, 70)]),
    L("B", 150, "Take the supply truck out of the motor pool and park at the field camp.",
      [("stage", 45), ("final", 100, 2)],
      [("drum", 6.5, 25), ("drum", -6.5, 72)],
      [("tent", 13, 100), ("sandbags", -9, 45)]),
    L("A", 180, "Fill up at the fuel stop, load the crates and deliver them to the camp.",
      [("fuel", 35), ("load", 80), ("final", 130, 3)],
      [("barrier", 7, 58), ("explosives", -9, 105)],
      [("barrels", 10, 35), ("tent", 13, 130)]),
    L("C", 180, "Airfield run: load at the hangar, check in at the apron and park by the plane.",
      [("load", 40), ("point", 85), ("final", 135, 2)],
      [("drum", -6.5, 62), ("civilian", -10, 110)],
      [("crates", -10, 40), ("tent", 13, 135)]),
    L("A", 180, "Training ground: pass every checkpoint in order, then park in the green bay.",
      [("route", [30, 60, 90]), ("final", 130, 3)],
      [("barrier", -7, 45), ("barrier", 7, 75), ("pond", -14, 110)],
      [("watchtower", 12, 60), ("tent", 13, 130), ("sentry", -17, 80)]),
    L("A", 180, "Outpost pick-up: the squad boards at the white bay. Bring them to the camp.",
      [("stage", 45), ("final", 100, 2)],
      [("board", 28, 45, 3), ("drum", 6.5, 70), ("civilian", -10, 82)],
      [("tent", 12, 40), ("tent", 13, 100)]),
    L("B", 200, "Sawmill: load timber with the supply truck, stop at the yard and park at the camp.",
      [("load", 40), ("stage", 85), ("final", 130, 2)],
      [("barrier", 7, 62), ("pond", -14, 100)],
      [("crates", -10, 40), ("tent", 13, 130)]),
    L("C", 180, "Refuel by the airfield, then drive through both destination gates.",
      [("fuel", 35), ("dest", 75, 110)],
      [("drum", 6.5, 55), ("explosives", -9, 92)],
      [("barrels", 10, 35)]),
    L("B", 220, "Ammunition run: load the boxes, follow the checkpoints past the minefield, park.",
      [("load", 40), ("route", [70, 100]), ("final", 140, 2)],
      [("explosives", -8, 62), ("explosives", 8, 85), ("explosives", -8, 112)],
      [("crates", -10, 40), ("tent", 13, 140)]),
    L("A", 220, "Convoy drill: four checkpoints, then the green bay.",
      [("route", [30, 60, 90, 120]), ("final", 160, 3)],
      [("barrier", 7, 45), ("drum", -6.5, 75), ("barrier", 7, 105), ("civilian", -10, 140)],
      [("tent", 13, 160)]),
    # ---- shared by both missions (mission 0: selected 10-14, mission 1: selected 0-4) ---
    L("A", 200, "Fuel drums for the forward base: load, stop at the depot, park at the base.",
      [("load", 40), ("stage", 85), ("final", 135, 3)],
      [("drum", 6.5, 20), ("drum", -6.5, 62), ("barrier", 7, 110)],
      [("barrels", -10, 40), ("tent", 13, 135)]),
    L("B", 200, "From the motor pool to the hospital tents: two stops, then the green bay.",
      [("stage", 45), ("point", 90), ("final", 140, 2)],
      [("civilian", 10, 68), ("drum", -6.5, 115)],
      [("tent", 13, 90), ("tent", 13, 140)]),
    L("A", 220, "Crates for the gate: load, pass the checkpoints and park at the gate.",
      [("load", 40), ("route", [80, 110]), ("final", 150, 2)],
      [("barrier", -7, 62), ("pond", 14, 95), ("barrier", 7, 130)],
      [("crates", -10, 40), ("wall", -12, 150)]),
    L("C", 200, "Airfield cargo: load at the hangar and drive through both gates.",
      [("load", 40), ("dest", 90, 125)],
      [("drum", -6.5, 65), ("civilian", 10, 108)],
      [("crates", -10, 40)]),
    L("A", 260, "Long haul: three stops on the way and the final bay at the end.",
      [("load", 40), ("stage", 85), ("point", 130), ("final", 180, 3)],
      [("barrier", 7, 62), ("drum", -6.5, 108), ("explosives", 9, 155)],
      [("crates", -10, 40), ("tent", 13, 180)]),
    # ---- mission 1 only (selected 5-14) --------------------------------------------------
    L("A", 200, "Collect the squad at the outpost, load the supplies, bring them all to camp.",
      [("stage", 45), ("load", 90), ("final", 140, 3)],
      [("board", 28, 45, 3), ("barrier", -7, 68), ("drum", 6.5, 115)],
      [("tent", 12, 40), ("tent", 13, 140)]),
    L("B", 220, "Timber run from the motor pool: load, follow the checkpoints, park at camp.",
      [("load", 40), ("route", [75, 105]), ("final", 145, 2)],
      [("drum", 6.5, 58), ("pond", -14, 90), ("barrier", 7, 125)],
      [("crates", -10, 40), ("tent", 13, 145)]),
    L("C", 220, "Refuel, load at the hangar and drive through both airfield gates.",
      [("fuel", 35), ("load", 80), ("dest", 120, 155)],
      [("barrier", 7, 58), ("civilian", -10, 100), ("drum", 6.5, 138)],
      [("barrels", 10, 35), ("crates", -10, 80)]),
    L("B", 220, "Medical supplies: stop at the aid post, then take the checkpoints past the mines.",
      [("stage", 45), ("route", [75, 105]), ("final", 145, 2)],
      [("explosives", -8, 65), ("explosives", 8, 90), ("explosives", -8, 120)],
      [("tent", 13, 45), ("tent", 13, 145)]),
    L("A", 240, "Checkpoint sprint: five gates in a row, then park.",
      [("route", [30, 60, 90, 120, 150]), ("final", 190, 3)],
      [("barrier", -7, 45), ("barrier", 7, 75), ("drum", -6.5, 105), ("barrier", 7, 135), ("pond", -14, 168)],
      [("tent", 13, 190)]),
    L("C", 260, "Four stops before dark: load, two stages and the final bay.",
      [("load", 40), ("stage", 80), ("point", 120), ("final", 165, 3)],
      [("drum", 6.5, 60), ("barrier", -7, 100), ("civilian", 10, 142)],
      [("crates", -10, 40), ("tent", 13, 165)]),
    L("C", 160, "Hill camp: load up and get past the barriers to the camp.",
      [("load", 40), ("final", 95, 2)],
      [("barrier", -7, 55), ("barrier", 7, 65), ("barrier", -7, 75)],
      [("crates", -10, 40), ("tent", 13, 95)]),
    L("A", 220, "Ammunition: load, pass the checkpoints and park at the depot.",
      [("load", 40), ("route", [75, 105]), ("final", 145, 2)],
      [("explosives", 9, 58), ("barrier", -7, 90), ("pond", 14, 125)],
      [("crates", -10, 40), ("wall", -12, 145)]),
    L("C", 220, "Escort: pick up soldiers at two posts and bring them to the camp.",
      [("stage", 45), ("stage", 90), ("final", 140, 3)],
      [("board", 28, 45, 2), ("board", 73, 90, 2), ("barrier", -7, 62), ("drum", -6.5, 115)],
      [("tent", 12, 40), ("tent", 12, 85), ("tent", 13, 140)]),
    L("A", 280, "Final mission: refuel, load, pass the checkpoints and bring everyone home.",
      [("fuel", 35), ("load", 80), ("route", [115, 145]), ("final", 185, 4)],
      [("barrier", 7, 58), ("drum", -6.5, 98), ("explosives", 9, 130), ("civilian", -10, 165)],
      [("barrels", 10, 35), ("crates", -10, 80), ("tent", 13, 185)]),
]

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
