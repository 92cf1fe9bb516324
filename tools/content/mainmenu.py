"""The main menu: the controller's canvas with its eight panels, and the live showcase
(a truck that drives in, waits for soldiers to board and drives on) behind it."""

import math

from content_lib import *  # noqa: F401,F403

C = "menu"  # the controller's object: canvas, scaler, own audio source, Main_Menu_Controller
MMC = "Main_Menu_Controller"
# The game's own web site: store page, studio page, privacy policy and the other games.
SITE = "https://fieldhaul.games"


def on(method, arg=None):
    return [bind(C, MMC, method, arg)]


def look(frm, at):
    d = [at[i] - frm[i] for i in range(3)]
    yaw = math.degrees(math.atan2(d[0], d[2]))
    pitch = math.degrees(math.atan2(-d[1], math.hypot(d[0], d[2])))
    return (pitch, yaw, 0)


def panel(i, name, active=False, color="#1e2616e6", size=(0, 0)):
    return ui(i, C, size, stretch=size == (0, 0), name=name, active=active, comps=[image(color)])


def title(i, parent, s, y=280, size=54):
    # A dark band behind the words: the sky behind the menu is pale.
    band = (60 + len(s) * size * 0.62, size * 1.5)
    return ui(i, parent, band, (0, y), name=s.title(), comps=[image("#141a0cb0"), text(s, size, "#f0e4a8")])


def canvas():
    o = [obj(C, "Main Menu", comps=[
        {"type": "Canvas", "sort_order": 10},
        {"type": "CanvasScaler", "reference_resolution": [1280, 720], "screen_match_mode": "MatchWidthOrHeight"},
        {"type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]},
        {"type": "AudioSource", "clip": "menu_ambience", "loop": True, "play_on_awake": True, "volume": 0.6},
    ])]

    # 0: exit dialog.
    o.append(panel("exit_panel", "Exit Dialog", color="#000000b0"))
    o.append(ui("exit_box", "exit_panel", (620, 300), name="Exit Box", comps=[image("#2b3520")]))
    o.append(ui("exit_q", "exit_box", (560, 80), (0, 70), name="Question", comps=[text("Leave the base?", 40)]))
    o += button("exit_yes", "exit_box", "YES", (220, 80), (-130, -60), on("Exit_Yes_Btn"), color="#7a2a20")
    # Enter straight after the back key that asked must not quit: NO has the focus.
    o += button("exit_no", "exit_box", "NO", (220, 80), (130, -60), on("Exit_No_Btn"), back=True, default_focus=True)

    # 1: home.
    o.append(panel("home_panel", "Home", active=True, color="#00000000"))
    o.append(title("home_title", "home_panel", "FIELDHAUL", 270, 80))
    o += button("btn_play", "home_panel", "PLAY", (320, 100), (0, 40), on("MainMenu_Play"), font=44, color="#4d6b2a")
    o += button("btn_settings", "home_panel", "SETTINGS", (240, 70), (-140, -80), on("Settings_Btn"))
    o += button("btn_exit", "home_panel", "EXIT", (240, 70), (140, -80), on("Exit_Btn"), color="#5a2a20", back=True)
    o += button("btn_rate", "home_panel", "RATE US", (180, 56), (-200, -190), on("Rate_Us"), font=26)
    o += button("btn_more", "home_panel", "MORE GAMES", (180, 56), (0, -190), on("More_Games"), font=26)
    o += button("btn_privacy", "home_panel", "PRIVACY", (180, 56), (200, -190), on("Privacy_Policy"), font=26)
    o += button("btn_promo_a", "home_panel", "Convoy Commander", (250, 60), (145, 40), on("PromoGameA"),
                anchor=(0, 0), font=26, color="#2b3a4a")
    o += button("btn_promo_b", "home_panel", "Airlift Ops", (250, 60), (-145, 40), on("PromoGameB"),
                anchor=(1, 0), font=26, color="#2b3a4a")
    # Label and amount meet in the middle of one dark plate, so they read as a pair.
    # The plate stays right of the title's band (which reaches x = 253 from the middle).
    o.append(ui("home_cash_plate", "home_panel", (300, 56), (-170, -40), anchor=(1, 1), name="Cash Plate",
                comps=[image("#141a0cb0")]))
    o.append(ui("home_cash", "home_panel", (160, 50), (-100, -40), anchor=(1, 1), name="Cash",
                comps=[text("0", 34, "#f0d060", "MiddleLeft")]))
    o.append(ui("home_cash_label", "home_panel", (120, 50), (-250, -40), anchor=(1, 1), name="Cash Label",
                comps=[text("CASH $", 26, "#e0e0cc", "MiddleRight")]))

    # 2: mode selection; 7: the mission overlay shown beside it.
    o.append(panel("mode_panel", "Mode Selection"))
    o.append(title("mode_title", "mode_panel", "SELECT MODE"))
    for p, label in enumerate(("SUPPLY RUNS", "CONVOY", "RESCUE")):
        o += button("btn_mode_%d" % p, "mode_panel", label, (300, 90), (-330, 120 - p * 120),
                    on("ModeSelection_Play", p), font=32)
    o += button("btn_mode_back", "mode_panel", "BACK", (180, 60), (110, 60), on("Back_Btn", 2), anchor=(0, 0), back=True)
    o.append(panel("mission_panel", "Missions", size=(560, 480)))
    o[-1]["components"][0]["anchored_position"] = [220, -20]
    o.append(title("mission_title", "mission_panel", "MISSION", 190, 40))
    # Each mode's two missions: mode 0 plays level indices 0-14 and 10-24; the replay
    # missions of modes 1 and 2 play 0-14 again, each with its own unlock progress and
    # weather (MissionWeather in the gameplay scene).
    missions = [("MISSION A: LEVELS 1-15", "#4d6b2a"), ("MISSION B: LEVELS 11-25", "#4d6b2a"),
                ("DUSK RUN: LEVELS 1-15", "#7a4a20"), ("NIGHT RUN: LEVELS 1-15", "#26304a"),
                ("FOG RUN: LEVELS 1-15", "#5a6066"), ("RAIN RUN: LEVELS 1-15", "#2f4a5a")]
    for k, (label, color) in enumerate(missions):
        y = 60 if k % 2 == 0 else -60
        o += button("btn_mission_%d" % k, "mission_panel", label, (440, 90), (0, y),
                    on("MissionSelection_Play", k), font=28, color=color, active=k < 2)
    o += button("btn_mission_close", "mission_panel", "CLOSE", (160, 56), (0, -180), on("backtomenu"), font=26, back=True)

    # 3: the garage (reached by Back from the level selection).
    o.append(panel("garage_panel", "Garage"))
    o.append(title("garage_title", "garage_panel", "MOTOR POOL"))
    o.append(ui("garage_info", "garage_panel", (800, 160), (0, 60), name="Vehicle Info",
                comps=[text("Army truck: 4x4, 4 t, cargo bed for timber, crates and troops.\n"
                            "Supply truck: lighter and quicker, for the motor pool runs.", 26)]))
    o += button("btn_garage_levels", "garage_panel", "SELECT LEVEL", (320, 90), (0, -100), on("WeaponSelection_Play"),
                font=32, color="#4d6b2a")
    o += button("btn_garage_back", "garage_panel", "BACK", (180, 60), (110, 60), on("Back_Btn", 3), anchor=(0, 0), back=True)

    # 4: level selection. Each button: image tint, label (child 0), lock overlay (child 1).
    o.append(panel("levels_panel", "Level Selection"))
    o.append(title("levels_title", "levels_panel", "SELECT LEVEL"))
    for k in range(15):
        x = -400 + (k % 5) * 200
        y = 150 - (k // 5) * 150
        bid = "level_%d" % k
        o += button(bid, "levels_panel", str(k + 1), (150, 120), (x, y), on("LevelSelection_Play", k), font=44,
                    color="#8a8a84", interactable=k == 0, name="Level %d" % (k + 1))
        # In the button's top right corner, inside its edge and clear of a two-digit number.
        o.append(ui(bid + "_lock", bid, (40, 40), (50, 35), name="Lock", active=k != 0,
                    comps=[image("#d0c070", "lock_icon")]))
    o += button("btn_levels_back", "levels_panel", "BACK", (180, 60), (110, 60), on("Back_Btn", 4), anchor=(0, 0), back=True)
    o.append(ui("levels_cash", "levels_panel", (300, 50), (-170, -40), anchor=(1, 1), name="Cash",
                comps=[text("0", 34, "#f0d060", "MiddleRight")]))

    # 5: loading; its loader starts when the panel is first shown and loads "gameplay".
    o.append(ui("loading_panel", C, (0, 0), stretch=True, name="Loading Screen", active=False, comps=[
        image("#0d1208"),
        {"type": "Loading", "loadingImg": ref("loading_bar", "Image"), "precentage_lbl": ref("loading_pct", "Text")}]))
    o.append(title("loading_title", "loading_panel", "LOADING", 60))
    o.append(ui("loading_back", "loading_panel", (640, 22), (0, -20), name="Bar Back", comps=[image("#00000090")]))
    o.append(ui("loading_bar", "loading_back", (-4, -4), stretch=True, name="Bar", comps=[
        image("#e0b020", fill=0.0, fill_method="Horizontal"),
        {"type": "Cooldown", "cooldown": ref("loading_bar", "Image"), "coolingDown": True, "waitTime": 2.5}]))
    o.append(ui("loading_pct", "loading_panel", (300, 50), (0, -70), name="Percentage", comps=[text("0 %", 32)]))
    o.append(ui("loading_tip", "loading_panel", (900, 40), (0, 60), anchor=(0.5, 0), name="Tip",
                comps=[text("Tip: all four wheels must be inside the bay.", 24, "#c8c8b4")]))

    # 6: settings.
    o.append(panel("settings_panel", "Settings"))
    # Lower than the other titles: a short window with two banners up still has room for it.
    o.append(title("settings_title", "settings_panel", "SETTINGS", 240))
    for row, (name, dec, inc, y) in enumerate((("SOUND", "SoundDec", "SoundInc", 150), ("MUSIC", "MusicDec", "MusicInc", 50))):
        key = name.lower()
        o.append(ui("%s_label" % key, "settings_panel", (200, 60), (-440, y), name=name.title() + " Label",
                    comps=[text(name, 30, align="MiddleLeft")]))
        o += button("btn_%s_dec" % key, "settings_panel", "-", (70, 70), (-280, y), on(dec), font=40)
        o += button("btn_%s_inc" % key, "settings_panel", "+", (70, 70), (260, y), on(inc), font=40)
        for i in range(10):
            o.append(ui("%s_pip_%d" % (key, i), "settings_panel", (36, 50), (-200 + i * 45, y),
                        name="%s Pip %d" % (name.title(), i + 1), comps=[image("#e0b020")]))
    for key, method, x in (("sound", "Sound_Btn", -150), ("music", "Music_Btn", 150)):
        o += button("btn_%s_on" % key, "settings_panel", key.upper() + " ON", (240, 70), (x, -60), on(method))
        o += button("btn_%s_off" % key, "settings_panel", key.upper() + " OFF", (240, 70), (x, -60), on(method),
                    color="#5a2a20", active=False)
    o.append(ui("aim_label", "settings_panel", (300, 50), (-300, -160), name="Aim Label",
                comps=[text("AIM SENSITIVITY", 26, align="MiddleLeft")]))
    o.append(ui("aim_slider", "settings_panel", (400, 30), (100, -160), name="Aim Slider", comps=[
        image("#4a4a44"),
        {"type": "Slider", "min_value": 0.2, "max_value": 2.0, "value": 1.0,
         "on_value_changed": on("Aim_Sensitvity")}]))
    o += button("btn_settings_back", "settings_panel", "BACK", (180, 60), (110, 60), on("SS_Back_Btn"), anchor=(0, 0), back=True)

    ctrl = {"type": MMC,
            "Panels": [ref(p) for p in ("exit_panel", "home_panel", "mode_panel", "garage_panel", "levels_panel",
                                        "loading_panel", "settings_panel", "mission_panel")],
            "Missions": [ref("btn_mission_%d" % k) for k in range(6)],
            "Levels": [ref("level_%d" % k) for k in range(15)],
            "Sound_Btns": [ref("btn_sound_on"), ref("btn_sound_off")],
            "Music_Btns": [ref("btn_music_on"), ref("btn_music_off")],
            "Cash": [ref("home_cash", "Text"), ref("levels_cash", "Text")],
            "AimS": ref("aim_slider", "Slider"),
            "SoundArray": [ref("sound_pip_%d" % i) for i in range(10)],
            "MusicArray": [ref("music_pip_%d" % i) for i in range(10)],
            # Every address is on the game's own site; the store page gets the app id appended.
            "StoreAppDetailsURL": SITE + "/app?id=",
            "DeveloperPageURL": SITE + "/studio",
            "PrivacyPolicyURL": SITE + "/privacy",
            "PromoGameAURL": SITE + "/app?id=com.fieldhaul.convoy",
            "PromoGameBURL": SITE + "/app?id=com.fieldhaul.airlift"}
    o[0]["components"].append(ctrl)
    return o


# ---- the showcase ------------------------------------------------------------------------

ROAD_Z = 20.0
PARK = (0.0, ROAD_Z)


def showcase():
    o = [
        obj("render", "Render Settings", comps=[{"type": "RenderSettings", "skybox": "Sky Day", "fog": True,
                                                  "fog_color": [0.7, 0.76, 0.82, 1], "fog_density": 0.006}]),
        obj("sun", "Sun", rot=(50, 30, 0), comps=[{"type": "Light", "kind": 0, "intensity": 1.0,
                                                   "color": [1, 0.96, 0.88, 1]}]),
        obj("ground", "Ground", scale=(400, 1, 400), comps=[mesh("Plane", "Ground")]),
        obj("road", "Road", comps=[{"type": "RoadSpline", "points": [[-80, 0.01, ROAD_Z], [120, 0.01, ROAD_Z]], "width": 8,
                                    "solid": False, "material": "Road"}]),
        shape("parking_paint", "Box", "Zone Load", pos=(PARK[0], 0.03, PARK[1] + 4.2), scale=(9, 0.02, 0.25)),
        inst("m_mountain_a", "mountain", pos=(-80, 0, 140)),
        inst("m_mountain_b", "mountain", pos=(60, 0, 170)),
        inst("m_tent_a", "tent", pos=(8, 0, 33)), inst("m_tent_b", "tent", pos=(-6, 0, 34)),
        inst("m_tower", "watchtower", pos=(16, 0, 38)),
        inst("m_crates", "crates", pos=(-14, 0, 30)), inst("m_sandbags", "sandbags", pos=(4, 0, 12), rot=(0, 0, 0)),
    ]
    for i, (x, z, kind) in enumerate(((-30, 40, "tree_pine"), (-22, 48, "tree_oak"), (25, 45, "tree_fir"),
                                      (35, 35, "tree_birch"), (-40, 8, "tree_cypress"), (50, 5, "tree_pine"),
                                      (-12, 55, "bush"), (28, 58, "tree_oak"))):
        o.append(inst("m_tree_%d" % i, kind, pos=(x, 0, z)))

    # Cameras along the route; MenuCam triggers switch between them.
    cams = [((-14, 6, 4), (0, 1, ROAD_Z)), ((32, 5, 6), (36, 1, ROAD_Z)), ((64, 9, 36), (58, 1, ROAD_Z))]
    for k, (frm, at) in enumerate(cams):
        o.append(obj("cam_%d" % k, "Showcase Camera %d" % k, pos=frm, rot=look(frm, at), active=k == 0,
                     comps=[{"type": "Camera", "field_of_view": 55, "depth": 0}]))

    # The truck's path: waypoints 0-9 bring it to the parking spot, 10 on take it away.
    xs = [-60, -50, -40, -30, -22, -15, -10, -6, -3, PARK[0], 10, 25, 40, 55, 70, 90, 120]
    o.append(obj("truck_path", "Truck Path", comps=[{"type": "WaypointsHolder"}]))
    for k, x in enumerate(xs):
        o.append(obj("truck_wp_%d" % k, "Waypoint %d" % k, "truck_path", (x, 0.9, ROAD_Z), comps=[{"type": "Waypoint"}]))

    # Templates: kept under an inactive holder, so only their copies run.
    o.append(obj("templates", "Templates", active=False))
    o += menu_truck("templates", (xs[0], 0.9, ROAD_Z))
    o.append(obj("env_template", "Showcase Props", "templates"))
    o.append(inst("env_tent", "tent", "env_template", pos=(-20, 0, 5)))
    o.append(inst("env_barrels", "barrels", "env_template", pos=(-16, 0, 6)))
    o.append(obj("live_scene", "Live Scene", comps=[{"type": "MenuLiveScene", "env": ref("env_template"),
                                                      "truck": ref("menu_truck")}]))

    # Soldiers who walk from the tents into the parking spot and board.
    starts = [(6, 0, 30), (8, 0, 29), (-4, 0, 31)]
    for k, s in enumerate(starts):
        o.append(obj("spos_%d" % k, "Soldier Post %d" % k, pos=s))
        o.append(obj("spath_%d" % k, "Soldier Path %d" % k, comps=[{"type": "WaypointsHolder"}]))
        o.append(obj("spath_%d_a" % k, "Waypoint 0", "spath_%d" % k, s, comps=[{"type": "Waypoint"}]))
        o.append(obj("spath_%d_b" % k, "Waypoint 1", "spath_%d" % k, (1.5 * (k - 1), 0, ROAD_Z + 1),
                     comps=[{"type": "Waypoint"}]))
        o.append(inst("msoldier_%d" % k, "menu_soldier", pos=s, rot=(0, 180, 0),
                      overrides={"soldier": {"components": {"WaypointMover": {
                          "waypointsHolder": ref("spath_%d" % k, "WaypointsHolder")}}}}))

    o.append(obj("park", "Parking Spot", pos=(PARK[0], 1.5, PARK[1]), comps=[
        trigger_box((8, 3, 8)),
        {"type": "MenuPark", "truck": ref("menu_truck"), "soldier": [ref("msoldier_%d" % k) for k in range(3)],
         "soldierPositions": [ref("spos_%d" % k) for k in range(3)],
         "myCam": [ref("cam_%d" % k) for k in range(3)], "truckPos": ref("truck_retire")}]))
    o.append(obj("truck_retire", "Truck Retire Point", pos=(150, 0.9, ROAD_Z)))
    # Camera switches after the parking spot; "Cube (5)" also restarts the loop.
    for name, x, pre, post in (("Cube (1)", 20, 0, 1), ("Cube (2)", 45, 1, 2), ("Cube (5)", 76, 2, 0)):
        o.append(obj("cube_%s" % name[-2], name, pos=(x, 2, ROAD_Z), comps=[
            trigger_box((3, 4, 8)),
            {"type": "MenuCam", "pre": ref("cam_%d" % pre), "post": ref("cam_%d" % post), "GoAgain": ref("park", "MenuPark")}]))

    # Fireworks over the camp.
    o.append(obj("fireworks", "Fireworks", comps=[{"type": "particle_controller",
        "targets": [ref("fw_target_%d" % k) for k in range(3)], "startpos": ref("fw_launch"),
        "preftracer": ref("fw_tracer"), "PrefOfExpl": [ref("fw_burst_a"), ref("fw_burst_b")],
        "speed": 0.1, "rangeOfRandom": 3}]))
    o.append(obj("fw_launch", "Launcher", pos=(10, 0.5, 70)))
    for k, x in enumerate((-10, 10, 30)):
        o.append(obj("fw_target_%d" % k, "Burst Point %d" % k, pos=(x, 38, 90)))
    o.append(obj("fw_tracer", "Tracer", "templates", comps=[
        {"type": "ParticleSystem", "rate": 40, "color": [1, 0.85, 0.5, 1]}]))
    for bid, colour in (("fw_burst_a", [1, 0.3, 0.2, 1]), ("fw_burst_b", [0.3, 0.8, 1, 1])):
        o.append(obj(bid, "Burst", "templates", comps=[
            {"type": "ParticleSystem", "style": "burst", "rate": 300, "size": 0.25, "lifetime": 1.6, "color": colour},
            {"type": "SpriteRenderer", "color": colour, "sprite": "burst"},
            {"type": "sprite_fading", "lifeSpan": 3.0}]))
    # The banner over the road scrolls its stripes.
    o.append(shape("banner", "Box", "Barrier", pos=(-25, 5, ROAD_Z), scale=(0.3, 0.8, 9),
                   extra=[{"type": "Example", "mymat": "Barrier"}]))
    o.append(shape("banner_post_a", "Cylinder", "Steel", pos=(-25, 2.6, ROAD_Z - 4.6), scale=(0.25, 5.2, 0.25)))
    o.append(shape("banner_post_b", "Cylinder", "Steel", pos=(-25, 2.6, ROAD_Z + 4.6), scale=(0.25, 5.2, 0.25)))
    return o


def menu_truck(parent, pos):
    """The showcase truck template: a kinematic body moved by its walker (no driving)."""
    r = "menu_truck"
    o = [obj(r, "Menu Truck", parent, pos, rot=(0, 90, 0), tag="Truck", comps=[
        {"type": "RigidBody", "mass": 4000, "is_kinematic": True, "use_gravity": False},
        solid_box((2.5, 1.6, 6.8), (0, 1.0, 0)),
        {"type": "WaypointMover", "soldier": ref("menu_rider"), "waypointsHolder": ref("truck_path", "WaypointsHolder"),
         "followingType": "SmoothFacing", "loopingType": "Once", "damping": 3, "movementSpeed": 6,
         "waypointActivationDistance": 1.0, "ignorePositionAtAxis": {"x": False, "y": True, "z": False}},
        {"type": "MenuTruck"}])]
    o += [shape("mt_chassis", "Box", "Steel", r, (0, 0.35, 0), (1.9, 0.35, 6.7)),
          shape("mt_cab", "Box", "Olive", r, (0, 1.4, 2.35), (2.4, 1.6, 1.9)),
          shape("mt_glass", "Box", "Glass", r, (0, 1.8, 3.31), (2.0, 0.6, 0.05)),
          shape("mt_bed", "Box", "Olive Dark", r, (0, 0.8, -1.05), (2.5, 0.3, 4.5)),
          shape("mt_side_l", "Box", "Olive", r, (-1.2, 1.2, -1.05), (0.1, 0.6, 4.5)),
          shape("mt_side_r", "Box", "Olive", r, (1.2, 1.2, -1.05), (0.1, 0.6, 4.5))]
    for k, (x, z) in enumerate(((-1.0, 1.9), (1.0, 1.9), (-1.0, -1.7), (1.0, -1.7))):
        o.append(obj("mt_wheel_%d" % k, "Wheel", r, (x, 0, z), comps=[{"type": "Wheel", "speed": 360}]))
        o.append(shape("mt_tyre_%d" % k, "Cylinder", "Rubber", "mt_wheel_%d" % k, (0, 0, 0), (1.0, 0.4, 1.0),
                       rot=(0, 0, 90), name="Tyre"))
    # Shown once a soldier has boarded.
    o.append(obj("menu_rider", "Rider", r, (0.6, 1.0, -2.8), active=False))
    o += [shape("rider_body", "Box", "Uniform", "menu_rider", (0, 0.5, 0), (0.5, 0.7, 0.3)),
          shape("rider_head", "Sphere", "Skin", "menu_rider", (0, 1.0, 0), (0.26, 0.28, 0.26)),
          shape("rider_helmet", "Sphere", "Helmet", "menu_rider", (0, 1.1, 0), (0.33, 0.18, 0.33))]
    return o


def build(asset_files):
    return {"asset_files": asset_files, "objects": showcase() + canvas()}
