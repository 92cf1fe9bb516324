"""Prefabs: the vehicles, a soldier, the objective zones, hazards and camp props.

Sizes every level relies on (and tests/content checks):
  truck         2.5 m wide, 6.8 m long; wheels at x +-1.0, z +3.4 / -0.2 from the origin
  supply truck  2.2 m wide, 5.2 m long; wheels at x +-0.9, z +2.7 / -0.2 from the origin
  parking zone  4.5 m wide, 11 m long, 2.5 m high (axis-aligned with its level's road)
"""

from content_lib import *  # noqa: F401,F403
import assets

ZONE_SIZE = (4.5, 2.5, 11.0)
REVEAL_SIZE = (6.5, 3.0, 13.0)


# ---- vehicles -----------------------------------------------------------------------------

def vehicle(name, width, length, track, front, rear, mass, top, body_mat, cargo, engine, brake, steer):
    """An army vehicle: RigidBody + raycast VehicleController, one body box on the root
    (tagged "Player", so hazards and reveal volumes see the vehicle), four wheel markers,
    lights for MyLights/Blinking, a crash sound for PlayerScript and a reversing view.

    `front` and `rear` are the axles measured from the middle of the body; the object's
    origin is then put just ahead of the rear axle (see below)."""
    o = _vehicle_parts(name, width, length, track, front, rear, mass, top, body_mat, cargo)
    for c in o[0]["components"]:
        if c["type"] == "VehicleController":
            # Drive, brakes and lock measured in the handling test against published
            # figures for a 2.5 t army truck. The plane or the forklift, once out, is
            # driven instead.
            c.update({"engine_force": engine, "brake_force": brake, "max_steer_angle": steer, "drive_priority": 1})
    # The origin sits 0.2 m ahead of the rear axle: a driver that stops as soon as the
    # origin is inside a bay then has the rear wheels inside too (the front ones are
    # ahead, well inside an 11 m bay). Only the root's own values and its direct
    # children move; everything further down is relative to those.
    shift = -rear - 0.2
    root = o[0]
    for c in root["components"]:
        if c["type"] == "BoxCollider":
            c["center"][2] = round(c["center"][2] + shift, 3)
        elif c["type"] == "RigidBody":
            c["center_of_mass"][2] = round(c["center_of_mass"][2] + shift, 3)
        elif c["type"] == "VehicleController":
            c["front_axle"] = round(c["front_axle"] + shift, 3)
            c["rear_axle"] = round(c["rear_axle"] + shift, 3)
    for child in o[1:]:
        if child.get("parent") == "truck":
            t = child.setdefault("transform", {})
            p = t.get("position", [0, 0, 0])
            t["position"] = r3((p[0], p[1], p[2] + shift))
    return {"objects": o}


def _vehicle_parts(name, width, length, track, front, rear, mass, top, body_mat, cargo):
    r = "truck"
    half_l = length / 2
    hw = width / 2
    body_h = 1.6
    o = [obj(r, name, tag="Player", active=False, comps=[
        {"type": "RigidBody", "mass": mass, "angular_drag": 0.1, "center_of_mass": [0, -0.35, 0]},
        solid_box((width, body_h, length), (0, 0.2 + body_h / 2, 0)),
        {"type": "VehicleController", "mass": mass, "top_speed": top, "base_top_speed": top,
         "track_half_width": track, "front_axle": front, "rear_axle": rear, "axle_height": 0.0,
         "wheel_radius": 0.5 if cargo else 0.45,
         "wheel_fl": ref("wheel_fl"), "wheel_fr": ref("wheel_fr"), "wheel_rl": ref("wheel_rl"),
         "wheel_rr": ref("wheel_rr")},
        {"type": "AudioSource", "clip": "crash", "volume": 1.0},
        {"type": "PlayerScript", "hitSound": ref(r, "AudioSource"), "duration": 0.12, "counter": 2},
        {"type": "MyLights", "B_Light_L": ref("brake_l", "Light"), "B_Light_R": ref("brake_r", "Light"),
         "I_Light_L": ref("indicator_l", "Light"), "I_Light_R": ref("indicator_r", "Light"),
         "vehicle": ref(r, "VehicleController"), "bl": ref(r, "Blinking")},
        {"type": "Blinking", "indicatorL": ref("indicator_l"), "indicatorR": ref("indicator_r")},
        {"type": "SecondCam", "objects": [ref("rear_view")], "vehicle": ref(r, "VehicleController")},
    ])]
    # Body pieces: a bonnet ahead of the cabin, the bed behind it.
    cab_len = 1.9 if cargo else 1.7
    cab_z = half_l - 0.1 - cab_len / 2
    cab_back = half_l - 0.1 - cab_len
    bonnet_len = 0.8
    cabin_len = cab_len - bonnet_len
    cabin_z = cab_back + cabin_len / 2
    cabin_front = cab_back + cabin_len
    bed_len = length - cab_len - 0.4
    bed_z = -half_l + 0.1 + bed_len / 2
    radius = 0.5 if cargo else 0.45
    o += [
        shape("chassis", "Box", "Steel", r, (0, 0.35, 0), (width - 0.6, 0.35, length - 0.1)),
        shape("bonnet", "Box", body_mat, r, (0, 1.1, cabin_front + bonnet_len / 2), (width - 0.5, 0.8, bonnet_len)),
        shape("grille", "Box", "Rubber", r, (0, 1.05, half_l - 0.09), (width - 0.8, 0.55, 0.04)),
        shape("cab", "Box", body_mat, r, (0, 1.45, cabin_z), (width - 0.1, 1.7, cabin_len)),
        shape("roof", "Box", body_mat, r, (0, 2.33, cabin_z), (width, 0.08, cabin_len + 0.1)),
        shape("windscreen", "Box", "Glass", r, (0, 1.85, cabin_front + 0.01), (width - 0.5, 0.6, 0.05)),
        shape("window_l", "Box", "Glass", r, (-hw + 0.04, 1.85, cabin_z + 0.05), (0.05, 0.5, cabin_len - 0.35)),
        shape("window_r", "Box", "Glass", r, (hw - 0.04, 1.85, cabin_z + 0.05), (0.05, 0.5, cabin_len - 0.35)),
        shape("mirror_l", "Box", "Steel", r, (-hw - 0.1, 1.9, cabin_front - 0.05), (0.06, 0.3, 0.14)),
        shape("mirror_r", "Box", "Steel", r, (hw + 0.1, 1.9, cabin_front - 0.05), (0.06, 0.3, 0.14)),
        shape("bumper", "Box", "Steel", r, (0, 0.45, half_l - 0.05), (width, 0.3, 0.2)),
        shape("bumper_rear", "Box", "Steel", r, (0, 0.45, -half_l + 0.02), (width - 0.2, 0.2, 0.12)),
        shape("headlight_l", "Box", "Head Lamp", r, (-hw + 0.35, 0.85, half_l), (0.3, 0.2, 0.05)),
        shape("headlight_r", "Box", "Head Lamp", r, (hw - 0.35, 0.85, half_l), (0.3, 0.2, 0.05)),
        # Off by day; MissionWeather switches it on at dusk, at night and in fog or rain.
        obj("headlamp_beam", "Headlamp Beam", r, (0, 0.9, half_l + 0.1), rot=(6, 0, 0), comps=[
            {"type": "Light", "kind": 2, "enabled": False, "intensity": 2.2, "range": 40,
             "color": [1, 0.95, 0.82, 1]}]),
        shape("fuel_tank", "Cylinder", "Steel", r, (-hw + 0.35, 0.6, cab_back - 0.45), (0.45, 0.8, 0.45), rot=(90, 0, 0)),
        shape("bed", "Box", "Olive Dark", r, (0, 0.8, bed_z), (width, 0.3, bed_len)),
        shape("side_l", "Box", body_mat, r, (-hw + 0.05, 1.2, bed_z), (0.1, 0.6, bed_len)),
        shape("side_r", "Box", body_mat, r, (hw - 0.05, 1.2, bed_z), (0.1, 0.6, bed_len)),
        shape("tailgate", "Box", body_mat, r, (0, 1.2, -half_l + 0.05), (width, 0.6, 0.1)),
        shape("exhaust_pipe", "Cylinder", "Steel", r, (hw - 0.15, 2.0, cab_z - cab_len / 2 + 0.1), (0.12, 1.4, 0.12)),
        # Thin grey puffs that thicken with the throttle (the renderer reads the engine).
        obj("exhaust", "Exhaust", r, (hw - 0.15, 2.75, cab_z - cab_len / 2 + 0.1),
            comps=[{"type": "ParticleSystem", "style": "exhaust", "rate": 14, "size": 0.09, "lifetime": 1.4,
                    "color": [0.62, 0.62, 0.6, 0.32]}]),
    ]
    # Mudguards over every wheel.
    for gid, x, z in (("guard_fl", -track, front), ("guard_fr", track, front), ("guard_rl", -track, rear),
                      ("guard_rr", track, rear)):
        o.append(shape(gid, "Box", "Olive Dark", r, (x, radius + 0.12, z), (0.5, 0.08, radius * 2 + 0.3), name="Mudguard"))
    if cargo:
        # Open bed for cargo and troops: canvas rolled up behind the cab, bows over the bed.
        o.append(shape("canvas_roll", "Cylinder", "Tent", r, (0, 1.62, bed_z + bed_len / 2 - 0.25), (0.4, width - 0.2, 0.4),
                       rot=(0, 0, 90), name="Canvas"))
        for i, z in enumerate((bed_z - bed_len / 2 + 0.3, bed_z, bed_z + bed_len / 2 - 0.6)):
            o.append(shape("bow_%d" % i, "Box", "Steel", r, (0, 2.6, z), (width - 0.1, 0.06, 0.06), name="Bow"))
            for side, x in (("l", -hw + 0.05), ("r", hw - 0.05)):
                o.append(shape("bow_%d_%s" % (i, side), "Box", "Steel", r, (x, 2.05, z), (0.06, 1.1, 0.06), name="Bow Post"))
    else:
        # Supplies ride under a canvas cover with a rounded top.
        o.append(shape("cover", "Box", "Tent", r, (0, 1.75, bed_z), (width - 0.08, 0.9, bed_len - 0.05), name="Canvas"))
        o.append(shape("cover_top", "Cylinder", "Tent", r, (0, 2.2, bed_z), (width - 0.08, bed_len - 0.05, 0.7),
                       rot=(90, 0, 0), name="Canvas"))
    # Wheels: the controller moves the pivots; the tyre below each is turned on its side.
    for wid, x, z in (("wheel_fl", -track, front), ("wheel_fr", track, front), ("wheel_rl", -track, rear),
                      ("wheel_rr", track, rear)):
        o.append(obj(wid, "Wheel " + wid[-2:].upper(), r, (x, 0, z)))
        o.append(shape(wid + "_tyre", "Tyre", "Rubber", wid, (0, 0, 0), (radius * 2, 0.4, radius * 2),
                       rot=(0, 0, 90), name="Tyre"))
        o.append(shape(wid + "_hub", "Cylinder", "Steel", wid, (0, 0, 0), (radius * 1.1, 0.42, radius * 1.1), rot=(0, 0, 90),
                       name="Hub"))
        o.append(shape(wid + "_cap", "Cylinder", "Olive Dark", wid, (0, 0, 0), (radius * 0.45, 0.46, radius * 0.45),
                       rot=(0, 0, 90), name="Hub Cap"))
    # Dust behind the rear wheels while they roll on bare ground.
    for did, x in (("dust_l", -track), ("dust_r", track)):
        o.append(obj(did, "Wheel Dust", r, (x, -radius + 0.1, rear - radius - 0.1),
                     comps=[{"type": "ParticleSystem", "style": "dust", "rate": 18, "size": 0.35, "lifetime": 1.6,
                             "color": [0.6, 0.53, 0.4, 0.35]}]))
    # Wheel markers: the parking zones count these.
    for tag, x, z in (("WFL", -track, front), ("WFR", track, front), ("WRL", -track, rear), ("WRR", track, rear)):
        o.append(obj("marker_" + tag.lower(), tag, r, (x, -0.55, z), tag=tag,
                     comps=[trigger_box((0.3, 0.3, 0.3))]))
    # Soldiers that walk into the bed vanish there (they have boarded).
    o.append(obj("troop_bench", "Troop Bench", r, (0, 1.3, bed_z), comps=[trigger_box((width + 0.1, 1.8, bed_len))]))
    # Lights: MyLights switches the brake lights, Blinking the indicators.
    for lid, x, z, colour, lmat in (("brake_l", -hw + 0.3, -half_l, [1, 0.05, 0.05, 1], "Brake Lamp"),
                                    ("brake_r", hw - 0.3, -half_l, [1, 0.05, 0.05, 1], "Brake Lamp"),
                                    ("indicator_l", -hw + 0.1, half_l, [1, 0.6, 0.05, 1], "Indicator Lamp"),
                                    ("indicator_r", hw - 0.1, half_l, [1, 0.6, 0.05, 1], "Indicator Lamp")):
        o.append(obj(lid, lid.replace("_", " ").title(), r, (x, 0.75, z - 0.03 if z < 0 else z + 0.03),
                     scale=(0.25, 0.18, 0.05), active=False, comps=[
                         mesh("Box", lmat),
                         {"type": "Light", "color": colour, "intensity": 1.5, "range": 5, "kind": 1},
                         {"type": "LensFlare", "brightness": 0, "color": colour}]))
    # Reversing lamps, lit by SecondCam while the truck backs up (the chase camera
    # itself rises to show the ground behind).
    o.append(obj("rear_view", "Reversing Lamps", r, (0, 0.75, -half_l - 0.03), active=False,
                 comps=[{"type": "Light", "color": [1, 0.97, 0.9, 1], "intensity": 1.2, "range": 6, "kind": 1}]))
    for lid, x in (("reverse_l", -hw + 0.65), ("reverse_r", hw - 0.65)):
        o.append(shape(lid, "Box", "Head Lamp", "rear_view", (x, 0, 0), (0.2, 0.14, 0.05),
                       name=lid.replace("_", " ").title()))
    # Cargo shown by the level controller while loading: timber on even levels, crates on
    # odd. Both trucks carry it: the level controller shows it on the one it drives.
    bed_top = 1.2
    o.append(obj("woods", "Woods", r, (0, bed_top, bed_z), tag="Cargo", active=False,
                 comps=[trigger_box((width - 0.4, 0.9, bed_len - 0.4), (0, 0.45, 0))]))
    for i, (x, y) in enumerate(((-0.6, 0.25), (0, 0.25), (0.6, 0.25), (-0.3, 0.7), (0.3, 0.7))):
        o.append(shape("log_%d" % i, "Cylinder", "Logs", "woods", (x, y, 0), (0.5, bed_len - 0.5, 0.5),
                       rot=(90, 0, 0), name="Log"))
    o.append(obj("boxes", "Boxes", r, (0, bed_top, bed_z), tag="Cargo", active=False,
                 comps=[trigger_box((width - 0.4, 1.1, bed_len - 0.4), (0, 0.55, 0))]))
    for i, (x, y, z) in enumerate(((-0.55, 0.45, -1.2), (0.55, 0.45, -1.2), (-0.55, 0.45, 0),
                                   (0.55, 0.45, 0), (-0.55, 0.45, 1.2), (0.55, 0.45, 1.2), (0, 1.3, 0))):
        k = bed_len / 4.5  # the crates fill a shorter bed in step
        o.append(shape("crate_%d" % i, "Box", "Box", "boxes", (x, y, z * k), (0.9, 0.85, k), name="Crate"))
    return o


# ---- people -------------------------------------------------------------------------------

def person(root_tag, behaviours, uniform="Uniform", helmet=True, body=True, kinematic=True, name="Soldier"):
    """A person of limbs: the hips and shoulders are pivots ("Leg L", "Arm R", ...) the
    renderer swings by the Animator's state (walk, idle, boarding)."""
    r = "soldier"
    comps = list(behaviours)
    if body:
        comps.append({"type": "RigidBody", "mass": 70, "is_kinematic": kinematic, "use_gravity": False})
    comps.append({"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.95, 0]})
    o = [obj(r, name, tag=root_tag, comps=comps),
         shape("torso", "Box", uniform, r, (0, 1.2, 0), (0.46, 0.62, 0.26)),
         shape("belt", "Box", "Olive Dark" if helmet else "Rubber", r, (0, 0.9, 0), (0.47, 0.08, 0.27)),
         shape("neck", "Cylinder", "Skin", r, (0, 1.55, 0), (0.12, 0.1, 0.12)),
         shape("head", "Sphere", "Skin", r, (0, 1.7, 0), (0.24, 0.27, 0.25))]
    for side, x in (("l", -1), ("r", 1)):
        leg, arm = "leg_" + side, "arm_" + side
        o += [obj(leg, "Leg " + side.upper(), r, (0.12 * x, 0.92, 0)),
              shape(leg + "_thigh", "Box", uniform, leg, (0, -0.22, 0), (0.18, 0.46, 0.2), name="Thigh"),
              shape(leg + "_shin", "Box", uniform, leg, (0, -0.62, 0), (0.16, 0.4, 0.18), name="Shin"),
              shape(leg + "_boot", "Box", "Rubber", leg, (0, -0.86, 0.05), (0.17, 0.12, 0.3), name="Boot"),
              obj(arm, "Arm " + side.upper(), r, (0.3 * x, 1.46, 0)),
              shape(arm + "_sleeve", "Box", uniform, arm, (0, -0.27, 0), (0.13, 0.56, 0.14), name="Sleeve"),
              shape(arm + "_hand", "Sphere", "Skin", arm, (0, -0.6, 0), (0.11, 0.12, 0.11), name="Hand")]
    if helmet:
        o.append(shape("helmet", "Sphere", "Helmet", r, (0, 1.8, 0), (0.31, 0.17, 0.32)))
        o.append(shape("helmet_rim", "Cylinder", "Helmet", r, (0, 1.77, 0), (0.34, 0.03, 0.35)))
        o.append(shape("pack", "Box", "Olive Dark", r, (0, 1.2, -0.2), (0.36, 0.42, 0.16)))
        o.append(shape("rifle", "Box", "Steel", r, (0.12, 1.25, -0.3), (0.05, 0.07, 0.85), rot=(60, 0, 0)))
    else:
        o.append(shape("hair", "Sphere", "Bark", r, (0, 1.76, -0.02), (0.25, 0.18, 0.25)))
    return {"objects": o}


def walker(speed=2.0, follow="Facing", enabled=True, holder=None):
    w = {"type": "WaypointMover", "followingType": follow, "loopingType": "Once", "movementSpeed": speed,
         "waypointActivationDistance": 0.5, "ignorePositionAtAxis": {"x": False, "y": True, "z": False}}
    if not enabled:
        w["enabled"] = False
    if holder:
        w["waypointsHolder"] = ref(holder, "WaypointsHolder")
    return w


def soldier():
    """A boarding soldier: armymen + walker + animator (trigger "walk") on a kinematic body.
    The level sets its path (WaypointMover.waypointsHolder) and armymen's ps/gc."""
    return person("soldiers", [
        {"type": "armymen", "anim": ref("soldier", "Animator"), "wm": ref("soldier", "WaypointMover")},
        walker(),
        {"type": "Animator", "controller": "soldier"},
    ])


def menu_soldier():
    """A showcase soldier: tag "armyman", walker off until MenuPark starts the walk."""
    return person("armyman", [walker(2.2, enabled=False), {"type": "Animator", "controller": "soldier"}])


def sentry():
    """A guard pacing beside the camp: CharacterActions plays its clips by its walker, which
    the level gives a path (PingPong). Not a "Human": he keeps clear of the road."""
    return person(None, [
        {"type": "WaypointMover", "followingType": "Facing", "loopingType": "PingPong", "movementSpeed": 1.3,
         "waypointActivationDistance": 0.4, "ignorePositionAtAxis": {"x": False, "y": True, "z": False}},
        {"type": "ClipPlayer", "clips": ["idle", "walk", "march", "jump"], "clip_lengths": [2.0, 1.0, 1.0, 0.8],
         "default_clip": "idle"},
        {"type": "CharacterActions", "waypointMover": ref("soldier", "WaypointMover"), "idleAnimation": "idle",
         "moveAnimation": "walk", "jumpAnimation": "jump", "idleVariations": ["idle"],
         "moveVariations": ["walk", "march"], "jumpVariations": ["jump"]},
        {"type": "IgnoreCollisions", "ignoreCollisionWith": []},
    ], name="Sentry")


def civilian():
    """A person beside the road ("Human"): touching one loses the level."""
    return person("Human", [], uniform="Civilian", helmet=False, body=False, name="Civilian")


# ---- objectives ---------------------------------------------------------------------------

def zone(name, behaviour, material, with_reveal=True, extra=(), size=ZONE_SIZE, reveal_size=REVEAL_SIZE, marks=True):
    """A parking zone: an axis-aligned trigger with painted lines. `reveal` (inactive) is the
    zone's goNext: a plsnetrigger around the parked vehicle that reveals the next objective."""
    w, h, l = size
    r = "zone"
    o = [obj(r, name, comps=[behaviour, trigger_box(size, (0, h / 2, 0)), {"type": "parkinganim"}])]
    t = 0.2 if w > 2 else 0.08
    o += [shape("line_l", "Box", material, r, (-w / 2, 0.02, 0), (t, 0.04, l)),
          shape("line_r", "Box", material, r, (w / 2, 0.02, 0), (t, 0.04, l)),
          shape("line_front", "Box", material, r, (0, 0.02, l / 2), (w + t, 0.04, t)),
          shape("line_back", "Box", material, r, (0, 0.02, -l / 2), (w + t, 0.04, t))]
    # A dark edge either side of each line, just under it: the paint reads on snow and
    # on grass alike, and a wheel over it is easy to judge.
    e = t + 0.16
    o += [shape("edge_l", "Box", "Zone Edge", r, (-w / 2, 0.015, 0), (e, 0.03, l + 0.16)),
          shape("edge_r", "Box", "Zone Edge", r, (w / 2, 0.015, 0), (e, 0.03, l + 0.16)),
          shape("edge_front", "Box", "Zone Edge", r, (0, 0.015, l / 2), (w + e, 0.03, e)),
          shape("edge_back", "Box", "Zone Edge", r, (0, 0.015, -l / 2), (w + e, 0.03, e))]
    if marks:
        for i, (x, z) in enumerate(((-w / 2, l / 2), (w / 2, l / 2), (-w / 2, -l / 2), (w / 2, -l / 2))):
            o.append(shape("cone_%d" % i, "Cone", material, r, (x, 0.35, z), (0.4, 0.7, 0.4), name="Cone"))
        o.append(shape("post", "Cylinder", "Steel", r, (w / 2 + 1.2, 1.5, l / 2 - 1), (0.12, 3.0, 0.12)))
        o.append(shape("sign", "Box", material, r, (w / 2 + 1.2, 2.8, l / 2 - 1), (1.2, 0.8, 0.08)))
    if with_reveal:
        o.append(obj("reveal", "Reveal Next", r, active=False, comps=[
            {"type": "plsnetrigger"}, trigger_box(reveal_size, (0, reveal_size[1] / 2, 0))]))
    o += list(extra)
    return {"objects": o}


def loading_zone():
    return zone("Loading Zone", {"type": "MyParking", "goNext": ref("reveal")}, "Zone Load")


def stage_goal():
    return zone("Stage Goal", {"type": "Player_controller", "goNext": ref("reveal")}, "Zone Stage")


def pointer_goal():
    return zone("Stage Point", {"type": "Pointers", "goNext": ref("reveal")}, "Zone Stage")


def final_goal():
    return zone("Final Goal", {"type": "Player_controllerFinal", "soldiers": []}, "Zone Final", with_reveal=False,
                extra=[shape("flag_pole", "Cylinder", "Steel", "zone", (-3.4, 2.5, 4.5), (0.12, 5, 0.12)),
                       shape("flag", "Box", "Zone Final", "zone", (-2.9, 4.5, 4.5), (1.0, 0.6, 0.05))])


def fuel_stop():
    """FirstPoint: fuelBar and F_base are the HUD's, set by the scene."""
    w = ZONE_SIZE[0]
    return zone("Fuel Stop", {"type": "FirstPoint", "goNext": ref("reveal")}, "Zone Fuel",
                extra=[shape("pump", "Box", "Danger", "zone", (w / 2 + 1.3, 0.9, 0), (0.8, 1.8, 0.6), name="Fuel Pump"),
                       shape("pump_hose", "Cylinder", "Rubber", "zone", (w / 2 + 0.8, 1.0, 0), (0.08, 1.2, 0.08),
                             rot=(0, 0, 40), name="Hose"),
                       shape("canopy", "Box", "Concrete", "zone", (0, 5.0, 0), (w + 3, 0.3, 8), name="Canopy"),
                       shape("canopy_post_a", "Box", "Concrete", "zone", (w / 2 + 1.3, 2.5, 3.5), (0.3, 5, 0.3)),
                       shape("canopy_post_b", "Box", "Concrete", "zone", (w / 2 + 1.3, 2.5, -3.5), (0.3, 5, 0.3))])


# Stands on the apron: the plane's footprint (30 x 24 m at its markers) with 5 m to spare
# all round, about what a truck's bay leaves for its size: with 3 m a side a 41 m turning
# circle had to end within a metre and a few degrees. The fuel stand keeps 3 m: the
# bowser's hose reaches no further.
STAND_SIZE = (40.0, 6.0, 34.0)
STAND_REVEAL = (44.0, 8.0, 38.0)
FUEL_STAND_SIZE = (36.0, 6.0, 30.0)
FUEL_STAND_REVEAL = (40.0, 8.0, 34.0)
# A pallet bay: room for the pallet's corners (1.1 x 0.9 m) but not for the forklift's
# wheels (0.96 x 1.6 m, which do not fit a 1.55 m square however it turns).
PALLET_BAY = (1.55, 0.35, 1.55)


def apron_stand(kind):
    """A plane-sized bay (stage, pointer, fuel or final) painted on the apron."""
    behaviours = {"stage": ("Apron Stand", {"type": "Player_controller", "goNext": ref("reveal")}, "Zone Stage"),
                  "point": ("Apron Check Stand", {"type": "Pointers", "goNext": ref("reveal")}, "Zone Stage"),
                  "fuel": ("Apron Fuel Stand", {"type": "FirstPoint", "goNext": ref("reveal")}, "Zone Fuel"),
                  "final": ("Apron Final Stand", {"type": "Player_controllerFinal", "soldiers": []}, "Zone Final")}
    name, behaviour, material = behaviours[kind]
    size, reveal = (FUEL_STAND_SIZE, FUEL_STAND_REVEAL) if kind == "fuel" else (STAND_SIZE, STAND_REVEAL)
    w, _, l = size
    extra = []
    if kind == "fuel":
        extra = [shape("bowser", "Box", "Danger", "zone", (w / 2 + 2.5, 1.3, 0), (2.4, 2.6, 6.0), name="Fuel Bowser"),
                 shape("bowser_hose", "Cylinder", "Rubber", "zone", (w / 2 + 0.6, 0.6, 0), (0.12, 2.6, 0.12),
                       rot=(0, 0, 80), name="Hose")]
    # Nose mark: where the plane's nose wheel stops.
    extra.append(shape("nose_mark", "Box", material, "zone", (0, 0.021, l / 2 - 5), (0.3, 0.04, 6.0), name="Lead-in Line"))
    return zone(name, behaviour, material, with_reveal=kind != "final", extra=extra, size=size, reveal_size=reveal)


def pallet_bay(final):
    """A marked square where a pallet is set down (its four corner markers count)."""
    if final:
        return zone("Pallet Drop", {"type": "Player_controllerFinal", "soldiers": []}, "Zone Final", with_reveal=False,
                    size=PALLET_BAY, marks=False)
    return zone("Pallet Bay", {"type": "Player_controller", "goNext": ref("reveal")}, "Zone Load", size=PALLET_BAY,
                reveal_size=(6.0, 3.0, 6.0), marks=False)


FORKLIFT_BAY = (2.6, 2.5, 3.6)


def forklift_bay():
    """The forklift's charging point: a bay its wheels fit with 0.8 m a side."""
    w, _, l = FORKLIFT_BAY
    return zone("Charging Point", {"type": "Player_controllerFinal", "soldiers": []}, "Zone Final", with_reveal=False,
                size=FORKLIFT_BAY, marks=False,
                extra=[shape("charger", "Box", "Steel", "zone", (w / 2 + 0.5, 0.7, l / 2 - 0.4), (0.5, 1.4, 0.4),
                             name="Charger")])


def rack():
    """A pallet rack: two bays between three uprights, a shelf at 1.6 m with stored loads
    on it; the ground level is left for a pallet to be taken out from the open side (-z)."""
    r = "rack"
    o = [obj(r, "Pallet Rack")]
    for k, x in enumerate((-2.0, 0.0, 2.0)):
        o.append(obj("upright_%d" % k, "Upright", r, (x, 1.6, 0), scale=(0.12, 3.2, 1.1),
                     comps=[mesh("Box", "Danger"), solid_box((1, 1, 1))]))
    # The back beam holds the frame; the front one is high and light (no collider), so
    # the mast passes under it while the tines are in.
    o.append(obj("beam_back", "Beam", r, (0, 1.55, 0.5), scale=(4.1, 0.12, 0.1),
                 comps=[mesh("Box", "Zone Fuel"), solid_box((1, 1, 1))]))
    o.append(shape("beam_front", "Box", "Zone Fuel", r, (0, 2.9, -0.5), (4.1, 0.12, 0.1), name="Top Beam"))
    o.append(shape("shelf", "Box", "Logs", r, (0, 1.6, 0), (4.0, 0.04, 1.0), name="Shelf"))
    for k, x in enumerate((-1.0, 1.0)):
        o.append(shape("stored_%d" % k, "Box", "Box", r, (x, 2.05, 0), (1.2, 0.85, 0.95), name="Stored Load"))
    return {"objects": o}


def gate(name, root_comps, material, width=9.0, height=4.0, depth=2.0):
    r = "gate"
    return {"objects": [
        obj(r, name, comps=list(root_comps) + [trigger_box((width, height, depth), (0, height / 2, 0))]),
        shape("post_l", "Cylinder", material, r, (-width / 2 - 0.2, height / 2 + 0.3, 0), (0.35, height + 0.6, 0.35)),
        shape("post_r", "Cylinder", material, r, (width / 2 + 0.2, height / 2 + 0.3, 0), (0.35, height + 0.6, 0.35)),
        shape("banner", "Box", material, r, (0, height + 0.4, 0), (width + 0.8, 0.6, 0.15)),
        shape("line", "Box", material, r, (0, 0.02, 0), (width, 0.04, 0.3)),
    ]}


def checkpoint():
    return gate("Checkpoint", [{"type": "Checkpoint", "istrue": True}], "Checkpoint")


def destination_gate():
    """A drive-through gate; the level tags it "Final2" or "FinalDestination" (PlayerScript).
    Its volume is as long as a bay, so a vehicle can stand in it with all four wheels."""
    return gate("Destination Gate", [], "Zone Final", depth=ZONE_SIZE[2])


def reveal():
    """A plsnetrigger volume on its own: the level sets its size and myobj."""
    return {"objects": [obj("reveal", "Reveal Next", comps=[{"type": "plsnetrigger"}, trigger_box((9, 3, 8), (0, 1.5, 0))])]}


# ---- hazards ------------------------------------------------------------------------------

def barrier():
    """An obstacle: 0.35 health a hit; its animator ("Rev") topples it and its collider goes.
    Collider, renderer and tag sit on one piece: that is the object the truck touches."""
    return {"objects": [
        obj("barrier", "Road Barrier"),
        obj("beam", "Barrier Beam", "barrier", (0, 0.5, 0), scale=(3.0, 1.0, 0.4), tag="obstacles", comps=[
            mesh("Box", "Barrier"), solid_box((1, 1, 1)), {"type": "Animator", "enabled": False, "controller": "topple"}]),
    ]}


def oil_drum():
    return {"objects": [
        obj("drum", "Oil Drum"),
        obj("drum_body", "Drum", "drum", (0, 0.55, 0), scale=(0.8, 1.1, 0.8), tag="obstacles", comps=[
            mesh("Cylinder", "Barrel"), solid_box((1, 1, 1)), {"type": "Animator", "enabled": False, "controller": "roll"}]),
    ]}


def explosives():
    """Fatal ("Fail"): touching it loses the level 2 s later."""
    return {"objects": [
        obj("explosives", "Explosives"),
        obj("crate", "Explosives Crate", "explosives", (0, 0.45, 0), scale=(1.4, 0.9, 1.4), tag="Fail",
            comps=[mesh("Box", "Danger"), solid_box((1, 1, 1))]),
        # The crate fits between a truck's wheels and under its body; the sign on it does
        # not, so driving over the explosives is touching them.
        obj("warning", "Warning Sign", "explosives", (0, 1.3, 0), scale=(0.8, 0.8, 0.05), tag="Fail",
            comps=[mesh("Box", "Barrier"), solid_box((1, 1, 1))]),
    ]}


def pond():
    """Deep water: ForFail fails the level 1.5 s after the vehicle drives in. Tagged "Fail"."""
    return {"objects": [
        obj("pond", "Pond", tag="Fail", comps=[{"type": "ForFail"}, trigger_box((9, 1.5, 9), (0, 0.5, 0))]),
        shape("water", "Plane", "Water", "pond", (0, 0.03, 0), (9, 1, 9), name="Water"),
        obj("ripples", "Ripples", "pond", comps=[{"type": "RotateUVs", "rotateSpeed": 6}]),
    ]}


# ---- camp props ---------------------------------------------------------------------------

def tree(foliage, crown="Cone", height=7.0, crown_w=3.2, crown_h=None):
    crown_h = crown_h or height * 0.7
    o = [obj("tree", "Tree", comps=[solid_box((0.6, height * 0.5, 0.6), (0, height * 0.25, 0))]),
         shape("trunk", "Cylinder", "Bark", "tree", (0, height * 0.2, 0), (0.45, height * 0.4, 0.45))]
    base = height * 0.35
    if crown == "Cone":
        # A conifer: three tiers, each narrower, overlapping the one below.
        tier_h = crown_h * 0.5
        for i, k in enumerate((1.0, 0.75, 0.5)):
            y = base + tier_h / 2 + i * crown_h * 0.25
            o.append(shape("crown" if i == 0 else "crown_%d" % i, "Cone", foliage, "tree", (0, y, 0),
                           (crown_w * k, tier_h, crown_w * k), name="Crown"))
    else:
        o.append(shape("crown", crown, foliage, "tree", (0, base + crown_h / 2, 0), (crown_w, crown_h, crown_w)))
    return {"objects": o}


def tent():
    """A ridge tent: a square beam turned on its edge, flattened by its parent, half of
    it under the ground."""
    return {"objects": [
        obj("tent", "Tent", comps=[solid_box((4.2, 2.6, 5.2), (0, 1.3, 0))]),
        obj("roof_frame", "Roof Frame", "tent", scale=(4.2 / 5.2, 1, 1)),
        shape("roof", "Box", "Tent", "roof_frame", (0, 0, 0), (3.677, 3.677, 5.0), rot=(0, 0, 45), name="Roof"),
        shape("door", "Box", "Olive Dark", "tent", (0, 0.65, 2.5), (1.0, 1.3, 0.04), name="Door"),
        shape("ridge_pole_f", "Cylinder", "Bark", "tent", (0, 1.4, 2.56), (0.08, 2.8, 0.08), name="Pole"),
        shape("ridge_pole_b", "Cylinder", "Bark", "tent", (0, 1.4, -2.56), (0.08, 2.8, 0.08), name="Pole"),
    ]}


def wall():
    return {"objects": [obj("wall", "Wall"),
                        obj("bricks", "Bricks", "wall", (0, 1.1, 0), scale=(8, 2.2, 0.6),
                            comps=[mesh("Box", "Wall"), solid_box((1, 1, 1))])]}


def sandbags():
    o = [obj("sandbags", "Sandbags", comps=[solid_box((4.0, 1.0, 1.0), (0, 0.5, 0))])]
    for i in range(4):
        o.append(shape("bag_%d" % i, "Capsule", "Sandbag", "sandbags", (-1.5 + i, 0.25, 0), (0.9, 0.5, 0.9),
                       rot=(0, 0, 90), name="Bag"))
        if i < 3:
            o.append(shape("bag_top_%d" % i, "Capsule", "Sandbag", "sandbags", (-1.0 + i, 0.7, 0), (0.9, 0.5, 0.9),
                           rot=(0, 0, 90), name="Bag"))
    return {"objects": o}


def barrels():
    o = [obj("barrels", "Barrels", comps=[solid_box((2.4, 1.2, 2.4), (0, 0.6, 0))])]
    for i, (x, z) in enumerate(((-0.6, -0.6), (0.6, -0.6), (-0.6, 0.6), (0.6, 0.6))):
        o.append(shape("barrel_%d" % i, "Cylinder", "Barrel", "barrels", (x, 0.6, z), (0.9, 1.2, 0.9), name="Barrel"))
        for j, y in enumerate((0.25, 0.95)):
            o.append(shape("barrel_%d_rim_%d" % (i, j), "Cylinder", "Steel", "barrels", (x, y, z), (0.94, 0.06, 0.94),
                           name="Rim"))
    return {"objects": o}


def crates():
    o = [obj("crates", "Crates", comps=[solid_box((3.0, 2.0, 2.0), (0, 1.0, 0))])]
    for i, (x, y) in enumerate(((-0.75, 0.5), (0.75, 0.5), (0, 1.5))):
        o.append(shape("crate_%d" % i, "Box", "Box", "crates", (x, y, 0), (1.4, 1.0, 1.8), name="Crate"))
    return {"objects": o}


def watchtower():
    r = "tower"
    o = [obj(r, "Watchtower", comps=[solid_box((3.0, 7.0, 3.0), (0, 3.5, 0))])]
    for i, (x, z) in enumerate(((-1.3, -1.3), (1.3, -1.3), (-1.3, 1.3), (1.3, 1.3))):
        o.append(shape("leg_%d" % i, "Box", "Logs", r, (x, 2.5, z), (0.25, 5, 0.25), name="Leg"))
    o += [shape("deck", "Box", "Logs", r, (0, 5.1, 0), (3.2, 0.2, 3.2)),
          shape("roof", "Wedge", "Olive Dark", r, (0, 6.6, 0), (3.4, 1.2, 3.4)),
          obj("radar", "Radar", r, (0, 7.4, 0), comps=[{"type": "Rotate"}]),
          shape("dish", "Cylinder", "Steel", "radar", (0, 0, 0), (1.4, 0.08, 1.4), rot=(0, 0, 90), name="Dish")]
    return {"objects": o}


def mountain():
    return {"objects": [obj("mountain", "Mountain", scale=(60, 28, 60), comps=[mesh("Cone", "Mountain")])]}


def _markers(parent, corners, y, size=0.3):
    """Wheel markers: triggers tagged "WFL", "WFR", "WRL", "WRR" that the parking zones count."""
    return [obj("marker_" + tag.lower(), tag, parent, (x, y, z), tag=tag, comps=[trigger_box((size, size, size))])
            for tag, (x, z) in zip(("WFL", "WFR", "WRL", "WRR"), corners)]


def _gear(parent, wheels, radius, width, controller):
    """Wheel pivots the controller poses (turning and steering them), each with a treaded
    tyre turned on its side, a hub and a cap."""
    o = []
    for wid, x, z in wheels:
        o.append(obj(wid, "Wheel " + wid[-2:].upper(), parent, (x, 0, z)))
        o.append(shape(wid + "_tyre", "Tyre", "Rubber", wid, (0, 0, 0), (radius * 2, width, radius * 2),
                       rot=(0, 0, 90), name="Tyre"))
        o.append(shape(wid + "_hub", "Cylinder", "Steel", wid, (0, 0, 0), (radius * 1.1, width + 0.01, radius * 1.1),
                       rot=(0, 0, 90), name="Hub"))
        o.append(shape(wid + "_cap", "Cylinder", "Olive Dark", wid, (0, 0, 0), (radius * 0.45, width + 0.03, radius * 0.45),
                       rot=(0, 0, 90), name="Hub Cap"))
        controller[wid] = ref(wid)
    return o


PLANE_SPAN, PLANE_NOSE, PLANE_TAIL = 30.0, 12.0, -12.0
# The body's box (the fuselage mesh is sized to it) and the high wing on its top: the
# wing's box stays inside the body's height, so the body's inertia is the same.
PLANE_BODY = ((4, 3.4, 24), (0, 3.2, 0))
PLANE_WING = ((PLANE_SPAN, 0.4, 4), (0, 4.7, 1))
PLANE_TAILPLANE = ((10, 0.3, 2.5), (0, 4.2, -10.5))
PLANE_ENGINES_X = (-10, -5.5, 5.5, 10)


def cargo_plane():
    """The cargo plane on the ground (_Gamestart_'s cars[2]): tricycle gear with a twin
    nose wheel that steers, turbine engines that spool (about a second), taxi speed
    35 km/h; the propellers' reverse pitch backs it up at a walking pace (6 km/h). Its wheel
    markers stand at the corners of its footprint (wingtips, nose,
    tail), so "all four markers inside" means the whole aircraft stands in the bay.

    Its look: a high wing on the body with four turboprops (the propellers turn with
    the engines' power; the renderer reads it), a conventional tail, main gear in
    fairings on the body's sides, cockpit windows, army drab with white stars."""
    r = "plane"
    vc = {"type": "VehicleController", "mass": 30000, "top_speed": 35, "base_top_speed": 35, "reverse_top_speed": 6,
          "engine_force": 33000, "brake_force": 26000, "handbrake_force": 40000, "rolling_resistance": 6000,
          "max_steer_angle": 60, "high_speed_steer": 0.5, "steer_speed": 60, "spool_time": 1.0,
          "wheel_radius": 0.6, "wheel_width": 0.5, "track_half_width": 2.2, "front_track_half_width": 0.3,
          "axle_height": 1.0, "front_axle": 8.0, "rear_axle": -1.0, "suspension_rest_length": 0.5,
          "suspension_travel": 0.3, "suspension_stiffness": 30, "friction_slip": 1.2, "roll_influence": 0.05,
          "drive": 2, "drive_priority": 2}
    o = [obj(r, "Cargo Plane", tag="Player", active=False, comps=[
        {"type": "RigidBody", "mass": 30000, "angular_drag": 0.3, "center_of_mass": [0, 1.2, 0.5]},
        solid_box(*PLANE_BODY), solid_box(*PLANE_WING), solid_box(*PLANE_TAILPLANE),
        vc,
        {"type": "AudioSource", "clip": "turbine", "loop": True, "volume": 0.0},
        {"type": "EngineSound", "vehicle": ref(r, "VehicleController"), "source": ref(r, "AudioSource"),
         "idle_volume": 0.25, "full_volume": 0.9, "idle_pitch": 0.7, "full_pitch": 1.5},
    ])]
    (bw, bh, bl), body_at = PLANE_BODY
    wing_size, wing_at = PLANE_WING
    o += [
        shape("fuselage", "Fuselage", "Olive", r, body_at, (bw, bh, bl)),
        shape("cockpit_glass", "FuselageGlass", "Glass", r, body_at, (bw, bh, bl), name="Cockpit Windows",
              shadows=False),
        shape("wing", "Wing", "Olive", r, wing_at, wing_size),
        # The wing's root fairing along the top of the body.
        shape("wing_fairing", "Nacelle", "Olive", r, (0, 4.85, 0.6), (2.6, 0.7, 7.5)),
        shape("tailplane", "Wing", "Olive", r, PLANE_TAILPLANE[1], PLANE_TAILPLANE[0]),
        shape("fin", "Fin", "Olive", r, (0, 6.55, -9.9), (0.4, 3.6, 4.2)),
        # Fairings over the main gear on the body's sides.
        shape("gear_fairing_l", "Nacelle", "Olive", r, (-2.15, 2.0, -1.0), (0.9, 1.3, 6.5), name="Gear Fairing"),
        shape("gear_fairing_r", "Nacelle", "Olive", r, (2.15, 2.0, -1.0), (0.9, 1.3, 6.5), name="Gear Fairing"),
        # Legs: the nose leg between the twin nose wheels, the main legs inboard of theirs.
        shape("nose_strut", "Cylinder", "Steel", r, (0, 1.2, 8.0), (0.09, 1.4, 0.09), name="Strut"),
        shape("main_strut_l", "Cylinder", "Steel", r, (-1.85, 1.05, -1.0), (0.2, 1.1, 0.2), name="Strut"),
        shape("main_strut_r", "Cylinder", "Steel", r, (1.85, 1.05, -1.0), (0.2, 1.1, 0.2), name="Strut"),
        shape("main_axle_l", "Cylinder", "Steel", r, (-2.0, 0.5, -1.0), (0.18, 0.3, 0.18), rot=(0, 0, 90), name="Axle"),
        shape("main_axle_r", "Cylinder", "Steel", r, (2.0, 0.5, -1.0), (0.18, 0.3, 0.18), rot=(0, 0, 90), name="Axle"),
    ]
    for i, x in enumerate(PLANE_ENGINES_X):
        o.append(shape("nacelle_%d" % i, "Nacelle", "Olive Dark", r, (x, 4.05, 1.6), (1.1, 1.3, 6.0), name="Engine"))
        o.append(shape("prop_%d" % i, "Propeller", "Rubber", r, (x, 4.05, 4.75), (3.8, 3.8, 3.8), name="Propeller"))
    # White stars on the wings' tops and the body's sides.
    for side in (-1, 1):
        o.append(shape("star_wing_%s" % ("l" if side < 0 else "r"), "Star", "Marking", r, (side * 12.5, 4.825, 1.5),
                       (1.6, 0.07, 1.6), name="Marking", shadows=False))
        o.append(shape("star_body_%s" % ("l" if side < 0 else "r"), "Star", "Marking", r, (side * 2.0, 3.3, -3.5),
                       (1.4, 0.1, 1.4), rot=(-90, 0, -90 * side), name="Marking", shadows=False))
    o += _gear(r, (("wheel_fl", -0.3, 8.0), ("wheel_fr", 0.3, 8.0), ("wheel_rl", -2.2, -1.0),
                   ("wheel_rr", 2.2, -1.0)), 0.6, 0.5, vc)
    half = PLANE_SPAN / 2
    o += _markers(r, ((-half, PLANE_NOSE), (half, PLANE_NOSE), (-half, PLANE_TAIL), (half, PLANE_TAIL)), 0.4)
    return {"objects": o}


FORK_TINE_X = 0.3
FORK_TINE = ((0.12, 0.05, 1.1), (0, 0.0, 0.58))  # size; centre (x from FORK_TINE_X) on the carriage
FORK_BACKREST = ((1.0, 1.0, 0.06), (0, 0.6, 0))


def forklift():
    """The forklift (_Gamestart_'s cars[3]): 2.5 t class, front-wheel drive, rear-wheel
    steering for a tight circle, 18 km/h; all four wheels drive (with only the front pair
    driven the raycast tyres push it wide of the tight circle). The fork carriage (ForkliftMast.forks) holds
    the backrest and two tines as solid parts of the forklift's body: they lift a pallet
    by contact, and a pallet can slide off them. Wheel markers at the wheels.

    Its brakes stop it from 15 km/h in under 2 m, harder than wooden pallets grip steel
    tines, so a hard stop throws the load; cornering rolls the body in full, so a load
    raised high tips it in a hard turn while an empty one keeps its wheels.

    Its look: a yellow body between the wheels with a dark iron counterweight rounded at
    the back, the driver's seat and steering wheel under an overhead guard on four
    posts, a two-stage mast (the inner stage rises half as far as the carriage, so the
    carriage always rides on it) and L-shaped tines on a carriage with a load backrest."""
    r = "forklift"
    track, front, rear, radius = 0.48, 0.5, -1.1, 0.32
    vc = {"type": "VehicleController", "mass": 3600, "top_speed": 18, "base_top_speed": 18, "reverse_top_speed": 12,
          "engine_force": 9000, "reverse_power": 0.8, "brake_force": 4500, "handbrake_force": 8000,
          "rolling_resistance": 2500, "max_steer_angle": 65, "high_speed_steer": 0.6, "steer_speed": 150,
          "steer_axle": 1, "drive": 2, "wheel_radius": radius, "wheel_width": 0.25, "track_half_width": track,
          "axle_height": 0.5, "front_axle": front, "rear_axle": rear, "suspension_rest_length": 0.25,
          "suspension_travel": 0.12, "suspension_stiffness": 60, "suspension_damping": 6, "suspension_compression": 4,
          "friction_slip": 1.0, "roll_influence": 1.0, "drive_priority": 2}
    mast_size = (0.12, 2.3, 0.12)
    mast_at = [(-0.5, 1.3, 1.02), (0.5, 1.3, 1.02)]
    o = [obj(r, "Forklift", tag="Player", active=False, comps=[
        {"type": "RigidBody", "mass": 3600, "angular_drag": 0.3, "center_of_mass": [0, 0.55, -0.45]},
        solid_box((1.1, 1.1, 2.5), (0, 0.8, -0.3)),
        solid_box(mast_size, mast_at[0]), solid_box(mast_size, mast_at[1]),
        vc,
        {"type": "ForkliftMast", "forks": ref("carriage"), "inner": ref("inner_mast"), "max_height": 3.0,
         "lift_speed": 0.5},
        {"type": "AudioSource", "clip": "engine", "loop": True, "volume": 0.0},
        {"type": "EngineSound", "vehicle": ref(r, "VehicleController"), "source": ref(r, "AudioSource"),
         "idle_volume": 0.2, "full_volume": 0.7, "idle_pitch": 0.8, "full_pitch": 1.6},
    ])]
    body = "Forklift Yellow"
    o += [
        # Chassis between the wheels, a deck over them, the engine hood under the seat.
        shape("chassis", "Box", body, r, (0, 0.45, -0.11), (0.7, 0.4, 2.02)),
        shape("deck", "Box", body, r, (0, 0.72, -0.11), (1.1, 0.2, 2.02)),
        shape("hood", "Box", body, r, (0, 0.97, -0.6), (1.0, 0.3, 0.95)),
        shape("dash", "Box", body, r, (0, 1.045, 0.62), (1.0, 0.45, 0.3)),
        shape("counterweight", "Counterweight", "Cast Iron", r, (0, 0.985, -1.33), (1.1, 0.73, 0.42)),
        shape("bumper_rear", "Box", "Cast Iron", r, (0, 0.45, -1.49), (1.0, 0.3, 0.1)),
        shape("seat", "Box", "Olive Dark", r, (0, 1.18, -0.55), (0.5, 0.12, 0.45)),
        shape("seat_back", "Box", "Olive Dark", r, (0, 1.47, -0.8), (0.5, 0.45, 0.1), rot=(-12, 0, 0)),
        shape("steering_column", "Cylinder", "Steel", r, (0, 1.35, 0.42), (0.05, 0.45, 0.05), rot=(-30, 0, 0)),
        shape("steering_wheel", "Ring", "Rubber", r, (0, 1.55, 0.3), (0.36, 0.36, 0.36), rot=(-30, 0, 0)),
        # Lamps too small to throw a shadow worth a caster.
        shape("headlight_l", "Box", "Head Lamp", r, (-0.5, 2.05, 0.36), (0.1, 0.08, 0.05), shadows=False),
        shape("headlight_r", "Box", "Head Lamp", r, (0.5, 2.05, 0.36), (0.1, 0.08, 0.05), shadows=False),
        shape("beacon", "Cylinder", "Indicator Lamp", r, (0.3, 2.25, -1.0), (0.12, 0.1, 0.12), shadows=False),
        shape("tilt_cylinder_l", "Cylinder", "Steel", r, (-0.32, 0.75, 0.95), (0.07, 0.35, 0.07), rot=(70, 0, 0)),
        shape("tilt_cylinder_r", "Cylinder", "Steel", r, (0.32, 0.75, 0.95), (0.07, 0.35, 0.07), rot=(70, 0, 0)),
    ]
    # The overhead guard: posts from the dash and the counterweight, a frame and slats.
    for side in (-1, 1):
        s = "l" if side < 0 else "r"
        o.append(shape("guard_post_f" + s, "Box", "Rubber", r, (side * 0.5, 1.5, 0.3), (0.07, 1.35, 0.07), name="Guard Post"))
        o.append(shape("guard_post_b" + s, "Box", "Rubber", r, (side * 0.46, 1.735, -1.2), (0.07, 0.87, 0.07), name="Guard Post"))
        o.append(shape("guard_rail_" + s, "Box", "Rubber", r, (side * 0.48, 2.17, -0.45), (0.07, 0.07, 1.6), name="Guard"))
    o.append(shape("guard_front", "Box", "Rubber", r, (0, 2.17, 0.32), (1.03, 0.07, 0.07), name="Guard"))
    o.append(shape("guard_back", "Box", "Rubber", r, (0, 2.17, -1.22), (1.03, 0.07, 0.07), name="Guard"))
    for i, x in enumerate((-0.3, -0.15, 0, 0.15, 0.3)):
        o.append(shape("guard_slat_%d" % i, "Box", "Rubber", r, (x, 2.17, -0.45), (0.04, 0.04, 1.5), name="Guard"))
    # The mast: outer uprights (their colliders above) with a cross beam; the inner stage
    # nested inside them, moved by ForkliftMast.
    for i, at in enumerate(mast_at):
        o.append(shape("mast_" + "lr"[i], "Box", "Steel", r, at, mast_size, name="Mast"))
    o.append(shape("mast_beam", "Box", "Steel", r, (0, 2.4, 1.02), (1.1, 0.1, 0.1), name="Mast"))
    o.append(obj("inner_mast", "Inner Mast", r, (0, 0, 1.0)))
    for x in (-0.4, 0.4):
        o.append(shape("inner_upright_%s" % ("l" if x < 0 else "r"), "Box", "Steel", "inner_mast", (x, 1.25, 0),
                       (0.08, 2.2, 0.08), name="Mast"))
    o.append(shape("inner_beam", "Box", "Steel", "inner_mast", (0, 2.3, 0), (0.88, 0.08, 0.08), name="Mast"))
    # The carriage: its solid plate and tines are the colliders; drawn as plates, a
    # backrest grille and L-shaped tines.
    tine_size, tine_at = FORK_TINE
    back_size, back_at = FORK_BACKREST
    tines = [(x, tine_at[1], tine_at[2]) for x in (-FORK_TINE_X, FORK_TINE_X)]
    o.append(obj("carriage", "Fork Carriage", r, (0, 0, 1.12), comps=[
        solid_box(back_size, back_at), solid_box(tine_size, tines[0]), solid_box(tine_size, tines[1])]))
    o.append(shape("carriage_plate_low", "Box", "Steel", "carriage", (0, 0.12, 0), (1.0, 0.12, 0.06), name="Carriage"))
    o.append(shape("carriage_plate_high", "Box", "Steel", "carriage", (0, 0.5, 0), (1.0, 0.12, 0.06), name="Carriage"))
    for i, x in enumerate((-0.45, -0.225, 0, 0.225, 0.45)):
        o.append(shape("backrest_%d" % i, "Box", "Steel", "carriage", (x, 0.8, 0), (0.04, 0.62, 0.04), name="Backrest"))
    o.append(shape("backrest_top", "Box", "Steel", "carriage", (0, 1.1, 0), (1.0, 0.05, 0.05), name="Backrest"))
    for i, at in enumerate(tines):
        s = "lr"[i]
        o.append(shape("tine_" + s, "Box", "Steel", "carriage", at, tine_size, name="Tine"))
        o.append(shape("tine_shank_" + s, "Box", "Steel", "carriage", (at[0], 0.25, 0.055), (0.12, 0.55, 0.05), name="Tine"))
    o += _gear(r, (("wheel_fl", -track, front), ("wheel_fr", track, front), ("wheel_rl", -track, rear),
                   ("wheel_rr", track, rear)), radius, 0.25, vc)
    o += _markers(r, ((-track, front), (track, front), (-track, rear), (track, rear)), 0.1)
    return {"objects": o}


PALLET_SIZE = (1.2, 1.0)  # across the tines, along them


def pallet():
    """A loaded pallet: a dynamic body with real mass and friction, runners the tines slide
    between, and four corner markers named like wheel markers, so a parking zone counts
    the pallet once it is set down inside with all four corners."""
    r = "pallet"
    w, d = PALLET_SIZE
    o = [obj(r, "Pallet", comps=[
        {"type": "RigidBody", "mass": 600, "angular_drag": 0.2, "center_of_mass": [0, 0.55, 0]},
        solid_box((w, 0.05, d), (0, 0.225, 0)),
        solid_box((0.1, 0.2, d), (-w / 2 + 0.05, 0.1, 0)), solid_box((0.1, 0.2, d), (0, 0.1, 0)),
        solid_box((0.1, 0.2, d), (w / 2 - 0.05, 0.1, 0)),
        solid_box((1.0, 0.8, 0.85), (0, 0.65, 0))])]
    o += [shape("deck", "Box", "Logs", r, (0, 0.225, 0), (w, 0.05, d)),
          shape("runner_l", "Box", "Logs", r, (-w / 2 + 0.05, 0.1, 0), (0.1, 0.2, d)),
          shape("runner_c", "Box", "Logs", r, (0, 0.1, 0), (0.1, 0.2, d)),
          shape("runner_r", "Box", "Logs", r, (w / 2 - 0.05, 0.1, 0), (0.1, 0.2, d)),
          shape("load", "Box", "Box", r, (0, 0.65, 0), (1.0, 0.8, 0.85), name="Crate")]
    o += _markers(r, ((-w / 2 + 0.05, d / 2 - 0.05), (w / 2 - 0.05, d / 2 - 0.05), (-w / 2 + 0.05, -d / 2 + 0.05),
                      (w / 2 - 0.05, -d / 2 + 0.05)), 0.08, 0.08)
    return {"objects": o}


def build():
    out = {"content/assets/common.json": assets.common()}
    pf = {
        "truck": vehicle("Army Truck", 2.5, 6.8, 1.0, 1.9, -1.7, 4000, 60, "Olive", cargo=True,
                         engine=5300, brake=6000, steer=32),
        "supply_truck": vehicle("Supply Truck", 2.2, 5.2, 0.9, 1.5, -1.4, 2200, 70, "Khaki", cargo=False,
                                engine=2900, brake=3300, steer=29),
        "soldier": soldier(), "menu_soldier": menu_soldier(), "civilian": civilian(), "sentry": sentry(),
        "loading_zone": loading_zone(), "stage_goal": stage_goal(), "pointer_goal": pointer_goal(),
        "final_goal": final_goal(), "fuel_stop": fuel_stop(), "checkpoint": checkpoint(),
        "destination_gate": destination_gate(), "reveal": reveal(),
        "barrier": barrier(), "oil_drum": oil_drum(), "explosives": explosives(), "pond": pond(),
        "tree_pine": tree("Pine"), "tree_oak": tree("Oak", "Sphere", 6.0, 4.2, 4.2),
        "tree_birch": tree("Birch", "Sphere", 7.5, 2.8, 4.0), "tree_cypress": tree("Cypress", "Capsule", 8.0, 1.8, 6.0),
        "bush": tree("Bush", "Sphere", 1.6, 2.2, 1.6), "tree_fir": tree("Fir", "Cone", 9.0, 3.6),
        "tent": tent(), "wall": wall(), "sandbags": sandbags(), "barrels": barrels(), "crates": crates(),
        "watchtower": watchtower(), "mountain": mountain(), "cargo_plane": cargo_plane(), "forklift": forklift(), "pallet": pallet(),
        "apron_stand": apron_stand("stage"), "apron_point": apron_stand("point"), "apron_fuel": apron_stand("fuel"),
        "apron_final": apron_stand("final"), "pallet_bay": pallet_bay(False), "pallet_drop": pallet_bay(True),
        "forklift_bay": forklift_bay(),
        "rack": rack(),
    }
    for name, data in pf.items():
        out["content/prefabs/%s.json" % name] = data
    return out
