"""The gameplay scene: the level controller and its set-up behaviours, the two vehicles,
the cameras, the HUD, the shared environment and the 25 level roots of levels.py."""

from content_lib import *  # noqa: F401,F403
import airfield
import depot
import levels as lv
import terrain
from prefabs import REVEAL_SIZE

GC = "game_controller"
START_Y = 1.0


def gc(method, arg=None):
    return bind(GC, "Game_Controller", method, arg)


# ---- the HUD ------------------------------------------------------------------------------

def steering_buttons(p):
    """Left/right buttons in the bottom-left corner, under `p`_touch (hidden for the wheel)."""
    o = [ui(p + "_touch", p, (0, 0), stretch=True, name="Touch Steering")]
    o += button(p + "_left", p + "_touch", "<", (130, 130), (100, 100), anchor=(0, 0), font=48)
    o += button(p + "_right", p + "_touch", ">", (130, 130), (250, 100), anchor=(0, 0), font=48)
    return o


def driving_controls(prefix, parent, name, active, wheel):
    """Throttle, brake, handbrake, and left/right (or a steering wheel) for DrivingControls."""
    p = prefix
    brake_lights = lambda m: [bind(v, "MyLights", m) for v in ("player", "second")]  # noqa: E731
    o = [ui(p, parent, (0, 0), stretch=True, name=name, active=active, comps=[{
        "type": "DrivingControls", "control_scheme": 0,
        "throttle_button": ref(p + "_throttle", "Button"), "brake_button": ref(p + "_brake", "Button"),
        "left_button": ref(p + "_left", "Button"), "right_button": ref(p + "_right", "Button"),
        "handbrake_button": ref(p + "_handbrake", "Button"), "touch_buttons": ref(p + "_touch"),
        "steering_wheel": ref(p + "_wheel", "SteeringWheel") if wheel else None}])]
    o += button(p + "_throttle", p, "GO", (140, 170), (-100, 110), anchor=(1, 0), color="#3f6b2a", font=30)
    o += button(p + "_brake", p, "BRAKE", (140, 140), (-260, 95), anchor=(1, 0), color="#7a2a20", font=24,
                on_press=brake_lights("BrakePress"), on_release=brake_lights("BrakeRelease"))
    o += button(p + "_handbrake", p, "P", (90, 90), (-100, 270), anchor=(1, 0), color="#5a4a20", font=30)
    o += steering_buttons(p)
    if wheel:
        o.append(ui(p + "_wheel", p, (240, 240), (170, 160), anchor=(0, 0), name="Steering Wheel", active=False,
                    comps=[image("#e0e0d8", "steering_wheel"), {"type": "SteeringWheel", "max_angle": 200}]))
    return o


def plane_controls(p, parent, name, active):
    """The plane's: a thrust lever in four steps the turbines wind toward (a press a step,
    its setting shown above it), BRAKE where the truck has it (braking idles the lever),
    and the truck's left/right for the nose wheel."""
    o = [ui(p, parent, (0, 0), stretch=True, name=name, active=active, comps=[{
        "type": "DrivingControls", "control_scheme": 0,
        "throttle_steps": 4, "throttle_gauge": ref(p + "_thrust_fill", "Image"),
        "throttle_label": ref(p + "_thrust_text", "Text"), "brake_button": ref(p + "_brake", "Button"),
        "left_button": ref(p + "_left", "Button"), "right_button": ref(p + "_right", "Button"),
        "touch_buttons": ref(p + "_touch")}])]
    lever = lambda m: [bind(p, "DrivingControls", m)]  # noqa: E731
    # On press, not on held state: a tap shorter than a frame still moves the lever.
    o += button(p + "_thrust_up", p, "THRUST +", (140, 110), (-100, 235), anchor=(1, 0), color="#3f6b2a", font=24,
                on_press=lever("ThrottleUp"))
    o += button(p + "_thrust_down", p, "THRUST -", (140, 110), (-100, 95), anchor=(1, 0), color="#4a5a30", font=24,
                on_press=lever("ThrottleDown"))
    o += button(p + "_brake", p, "BRAKE", (140, 140), (-260, 95), anchor=(1, 0), color="#7a2a20", font=24,
                on_press=lever("ThrottleIdle"))
    o.append(ui(p + "_thrust", p, (150, 66), (-100, 335), anchor=(1, 0), name="Thrust Gauge",
                comps=[image("#000000a0")]))
    o.append(ui(p + "_thrust_back", p + "_thrust", (130, 16), (0, -17), name="Thrust Back", comps=[image("#303030")]))
    o.append(ui(p + "_thrust_fill", p + "_thrust_back", (-4, -4), stretch=True, name="Thrust Fill",
                comps=[image("#70c040", fill=0.0, fill_method="Horizontal")]))
    o.append(ui(p + "_thrust_text", p + "_thrust", (150, 30), (0, 14), name="Thrust Text",
                comps=[text("THRUST 0%", 24, "#e8dca0")]))
    o += steering_buttons(p)
    return o


def span_x(o):
    """Stretches a UI object's box across its parent's width, its size's x an inset."""
    rt = o["components"][0]
    rt["anchor_min"] = [0, rt["anchor_min"][1]]
    rt["anchor_max"] = [1, rt["anchor_max"][1]]
    return o


def hud():
    H = "hud"
    o = [obj(H, "HUD", comps=[
        {"type": "Canvas", "sort_order": 0},
        {"type": "CanvasScaler", "reference_resolution": [1280, 720], "screen_match_mode": "MatchWidthOrHeight"},
        {"type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]}])]
    o += driving_controls("car_btn", H, "Car Buttons", True, wheel=True)
    o += plane_controls("plane_btn", H, "Airfield Buttons", False)
    # The forks: UP/DOWN above the brake (the car buttons drive the forklift itself).
    o.append(ui("forklift_btn", H, (0, 0), stretch=True, name="Forklift Buttons", active=False, comps=[
        {"type": "ForkControls", "up_button": ref("fork_up", "Button"), "down_button": ref("fork_down", "Button")}]))
    o += button("fork_up", "forklift_btn", "FORKS UP", (150, 80), (-260, 335), anchor=(1, 0), color="#5a4a20", font=24)
    o += button("fork_down", "forklift_btn", "FORKS DOWN", (150, 80), (-260, 235), anchor=(1, 0), color="#5a4a20",
                font=24)

    # Top bar, status bars and the objective hint: shown when the level starts.
    o.append(ui("top_bar", H, (0, 0), stretch=True, name="Top Bar", active=False))
    o += button("btn_pause", "top_bar", "II", (80, 80), (60, -60), [gc("Game_Paused")], anchor=(0, 1), font=36)
    # The top row packed towards its corners, the timer's box no wider than its digits:
    # in a narrow window the row still fits at a readable size.
    o.append(ui("level_caption", "top_bar", (100, 40), (160, -45), anchor=(0, 1), name="Level Caption",
                comps=[text("LEVEL", 24, "#eeecdc", "MiddleLeft")]))
    o.append(ui("level_number", "top_bar", (100, 50), (160, -80), anchor=(0, 1), name="Level Number",
                comps=[text("1", 36, "#f0d060", "MiddleLeft")]))
    o.append(ui("timer_text", "top_bar", (110, 60), (0, -50), anchor=(0.5, 1), name="Timer",
                comps=[text("120", 44, "#ffffff")]))
    o += button("btn_4x4_fast", "top_bar", "4x4: FAST", (150, 60), (-100, -50), [gc("FOurbyFour")], anchor=(1, 1),
                font=24)
    o += button("btn_4x4_crawl", "top_bar", "4x4: CRAWL", (150, 60), (-100, -50), [gc("FOurbyFour")], anchor=(1, 1),
                font=24, active=False, color="#5a4a20")
    o += button("btn_camera", "top_bar", "CAM", (90, 60), (-230, -50), [gc("ResetCamera")], anchor=(1, 1), font=24)
    o += button("btn_controls", "top_bar", "WHEEL", (110, 60), (-340, -50),
                [gc("controlchange"), bind(GC, "_Gamestart_", "control_change")], anchor=(1, 1), font=24)
    # Below the wheel dots, above the truck.
    o.append(ui("controls_hint", H, (520, 50), (0, -255), anchor=(0.5, 1), name="Controls Hint", active=False, comps=[
        image("#00000090"), text("Steering wheel: drag it round", 24), {"type": "helpoff", "self": ref("controls_hint")}]))

    o.append(ui("status_bars", H, (0, 0), stretch=True, name="Status Bars", active=False))
    o.append(ui("health_back", "status_bars", (300, 26), (200, -130), anchor=(0, 1), name="Health Back",
                comps=[image("#00000090")]))
    o.append(ui("health_bar", "health_back", (-4, -4), stretch=True, name="Health Bar",
                comps=[image("#00ff00", fill=1.0, fill_method="Horizontal")]))
    o.append(ui("hurdle_text", "status_bars", (300, 30), (200, -160), anchor=(0, 1), name="Hurdle Text",
                comps=[text("", 24, "#ffb0a0")]))
    # Along the bottom between the driving buttons, as wide as the room they leave: in a
    # narrow window the line wraps upward instead of running under them.
    o.append(span_x(ui("objective_hint", H, (-700, 90), (0, 15), anchor=(0.5, 0), pivot=(0.5, 0), name="Objective Hint",
                       active=False, comps=[text(LINE_WHEELS, 24, "#e8dca0", "LowerCenter")])))

    # Over the objective hint, clear of the driving buttons in the corners.
    o.append(span_x(ui("handbrake_hint", H, (-700, 64), (0, 140), anchor=(0.5, 0), name="Handbrake Hint", active=False,
                       comps=[image("#000000a0"), text("On a slope: hold the handbrake (P, Space or A)", 24, "#ffd070")])))
    o.append(obj("handbrake_hint_watch", "Handbrake Hint Watch", H, comps=[
        {"type": "HandbrakeHint", "hint": ref("handbrake_hint")}]))
    # As wide as the room between the driving buttons.
    o.append(span_x(ui("fuel_panel", H, (-700, 90), (0, 150), anchor=(0.5, 0), name="Fuel Panel", active=False,
                       comps=[image("#00000090")])))
    o.append(span_x(ui("fuel_label", "fuel_panel", (-20, 30), (0, 22), name="Fuel Label", comps=[text("FUELLING", 24)])))
    o.append(span_x(ui("fuel_back", "fuel_panel", (-40, 24), (0, -15), name="Fuel Back", comps=[image("#303030")])))
    o.append(ui("fuel_bar", "fuel_back", (-4, -4), stretch=True, name="Fuel Bar",
                comps=[image("#f08020", fill=0.0, fill_method="Horizontal")]))

    def overlay(i, name, color, caption, size=46):
        return [ui(i, H, (0, 0), stretch=True, name=name, active=False, comps=[image(color)]),
                ui(i + "_caption", i, (560, 80), (0, 180), name=name + " Caption", comps=[text(caption, size, "#e8dca0")])]

    o += overlay("info_panel", "Level Info", "#000000b0", "BRIEFING")
    o.append(ui("level_text", "info_panel", (900, 160), (0, 40), name="Level Description", comps=[text("", 30)]))
    o += button("btn_ok", "info_panel", "OK", (220, 80), (0, -120), [gc("okbtn")], color="#4d6b2a", font=34)

    o.append(ui("tutorial", H, (0, 0), stretch=True, name="Tutorial"))
    # Low in the middle, between the driving buttons and under the truck: the player
    # sees the truck and every control while reading, also while the zoom page zooms in.
    o.append(ui("tut_rotate", "tutorial", (600, 80), (0, 215), anchor=(0.5, 0), name="Tutorial Drive", comps=[
        image("#000000a0"), text("Hold GO to drive, < > to steer, BRAKE to stop or reverse", 26)]))
    o.append(ui("tut_pinch", "tutorial", (600, 80), (0, 215), anchor=(0.5, 0), name="Tutorial Zoom", active=False, comps=[
        image("#000000a0"), text("Pinch or scroll to zoom the camera", 26)]))
    o += button("btn_tutorial", "tutorial", "NEXT", (160, 56), (0, 128), [gc("Tutorial")], font=24, anchor=(0.5, 0))

    o.append(ui("help_hint", H, (600, 50), (0, -200), anchor=(0.5, 1), name="Help", active=False, comps=[
        image("#00000090"), text("Follow the road to the next bay", 24), {"type": "helpoff", "self": ref("help_hint")}]))
    # Under the top bar on the right: clear of the driving buttons while the cut scene plays.
    o += button("btn_skip", H, "SKIP", (140, 60), (-90, -140), [gc("Game_Skip")], anchor=(1, 1), active=False)
    o.append(ui("black_panel", H, (0, 0), stretch=True, name="Black Panel", active=False,
                comps=[image("#000000"), text("Loading cargo...", 36)]))
    o += overlay("ad_loading", "Please Wait", "#000000c0", "PLEASE WAIT", 40)

    o += overlay("pause_panel", "Paused", "#000000c0", "PAUSED")
    o += button("btn_resume", "pause_panel", "RESUME", (260, 80), (0, 40), [gc("Resume")], color="#4d6b2a", back=True)
    o += button("btn_pause_restart", "pause_panel", "RESTART", (260, 80), (0, -60), [gc("Restart")])
    o += button("btn_pause_home", "pause_panel", "HOME", (260, 80), (0, -160), [gc("Home")])

    o += overlay("fail_panel", "Level Failed", "#400000c0", "MISSION FAILED")
    # Why the level was lost, set by the level controller.
    o.append(ui("fail_reason", "fail_panel", (900, 50), (0, 110), name="Fail Reason", comps=[text("", 30)]))
    o += button("btn_fail_restart", "fail_panel", "RESTART", (260, 80), (0, 0), [gc("Restart")], color="#4d6b2a")
    o += button("btn_fail_home", "fail_panel", "HOME", (260, 80), (0, -100), [gc("Home")])

    o += overlay("complete_panel", "Level Complete", "#003000c0", "MISSION COMPLETE")
    o[-1]["components"][0]["anchored_position"] = [0, 230]
    # Stars by time left, between the title and the reward.
    o[-2]["components"].append({"type": "ResultStars", "stars": [ref("star_%d" % k, "Text") for k in range(3)]})
    for k in range(3):
        o.append(ui("star_%d" % k, "complete_panel", (80, 80), (-90 + 90 * k, 145), name="Star %d" % (k + 1),
                    comps=[text("\u2605", 72, "#40443f")]))
    # Caption and amount meet at the panel's centre line with a gap: the caption ends
    # 10 px left of it, the amount starts 10 px right of it, whatever its width. They
    # stand clear of NEXT's focus frame.
    o.append(ui("reward_caption", "complete_panel", (300, 50), (-160, 78), name="Reward Caption",
                comps=[text("REWARD $", 30, "#c8c8b4", "MiddleRight")]))
    o.append(ui("tcash", "complete_panel", (300, 50), (160, 78), name="Reward", comps=[text("0", 40, "#f0d060", "MiddleLeft")]))
    o += button("btn_next", "complete_panel", "NEXT", (260, 80), (0, -10), [gc("Next")], color="#4d6b2a")
    o += button("btn_complete_restart", "complete_panel", "RESTART", (260, 80), (0, -105), [gc("Restart")])
    o += button("btn_complete_home", "complete_panel", "HOME", (260, 80), (0, -200), [gc("Home")])

    o += overlay("loading_screen", "Loading Screen", "#0d1208", "LOADING...")
    # The bar fills over the wait before the next scene loads, so a player sees it move.
    o.append(ui("loading_screen_back", "loading_screen", (640, 22), (0, 90), name="Loading Bar Back", comps=[image("#00000090")]))
    o.append(ui("loading_screen_bar", "loading_screen_back", (-4, -4), stretch=True, name="Loading Bar", comps=[
        image("#e0b020", fill=0.0, fill_method="Horizontal"),
        {"type": "Cooldown", "cooldown": ref("loading_screen_bar", "Image"), "coolingDown": True, "waitTime": 3.0}]))
    return o


# ---- cameras and vehicles -------------------------------------------------------------------

def cameras():
    return [
        # DriveCamera / chasecamera: child 0 three times down is the finish confetti.
        obj("chase_cam", "Chase Camera", pos=(0, 5, -10), comps=[
            {"type": "ChaseCamera", "target": ref("player"), "distance": 11, "height": 4, "look_height": 1.2}]),
        obj("chase_rig", "Camera Rig", "chase_cam", comps=[
            {"type": "ClipPlayer", "enabled": False, "clips": ["zoom_demo"], "clip_lengths": [4.0]}]),
        obj("chase_camera", "Main Camera", "chase_rig", comps=[
            {"type": "Camera", "field_of_view": 60, "depth": 1, "far_clip": 1500},
            {"type": "PinchZoom", "ZoomMinBound": 30, "ZoomMaxBound": 90}]),
        obj("finish_confetti", "Finish Confetti", "chase_camera", (0, 2, 6), active=False, comps=[
            {"type": "ParticleSystem", "rate": 120, "color": [1, 0.85, 0.2, 1]}]),
        # Planecamera: higher and farther back, for a 30 m wingspan.
        obj("aerial_cam", "Aerial Camera", pos=(0, 14, -18), active=False, comps=[
            {"type": "ChaseCamera", "target": ref("cargo_plane"), "distance": 34, "height": 14, "look_height": 3}]),
        obj("aerial_camera", "Aerial View", "aerial_cam", comps=[
            {"type": "Camera", "field_of_view": 55, "depth": 1, "far_clip": 1500},
            {"type": "PinchZoom", "ZoomMinBound": 30, "ZoomMaxBound": 90}]),
    ]


def vehicles():
    def setup(vid, prefab, x):
        return inst(vid, prefab, pos=(x, START_Y, 0), overrides={"truck": {"components": {
            "PlayerScript": {"endcamera": ref("chase_cam", "ChaseCamera"), "HeathImage": ref("health_bar", "Image"),
                             "hurdletext": ref("hurdle_text", "Text")},
            "MyLights": {"angle": ref("car_btn_wheel", "SteeringWheel")}}}})
    # Player first: objectives take the first active vehicle when both are out (levels 5 and 9).
    return [setup("player", "truck", lv.LANES["A"]), setup("second", "supply_truck", lv.LANES["B"])]


# ---- environment ----------------------------------------------------------------------------

def environment():
    o = [
        obj("render", "Render Settings", comps=[{"type": "RenderSettings", "skybox": "Sky Day", "fog": True,
                                                  "fog_color": [0.72, 0.78, 0.84, 1], "fog_density": 0.004}]),
        obj("sun", "Sun", rot=(50, 30, 0), comps=[{"type": "Light", "kind": 0, "intensity": 1.0,
                                                   "color": [1, 0.96, 0.88, 1]}]),
    ]
    # The height-field ground and the spline roads (terrain.py).
    land, samples = terrain.scenery(lv.LANES)
    o += land[:1]
    o += [
        obj("snow", "Snow", pos=(0, 30, 90), active=False, comps=[
            {"type": "ParticleSystem", "style": "snow", "rate": 400, "size": 0.07, "lifetime": 14,
             "color": [1, 1, 1, 0.9]}]),
        obj("rain", "Rain", pos=(0, 30, 90), active=False, comps=[
            {"type": "ParticleSystem", "style": "rain", "rate": 900, "size": 0.03, "lifetime": 2.4,
             "color": [0.7, 0.75, 0.85, 0.6]}]),
    ]
    o += land[1:]
    # Airfield east of lane C; the cargo plane is _Gamestart_'s cars[2].
    o += airfield.environment()
    # The motor pool around the supply truck; the forklift is cars[3].
    o.append(shape("pool_roof", "Box", "Olive Dark", pos=(-40, 4.5, -9), scale=(16, 0.3, 8), name="Motor Pool Roof"))
    for k, x in enumerate((-47.5, -32.5)):
        o.append(obj("pool_post_%d" % k, "Motor Pool Post", pos=(x, 2.25, -9), scale=(0.4, 4.5, 0.4),
                     comps=[mesh("Box", "Concrete"), solid_box((1, 1, 1))]))
    # The depot yard west of the pool; the forklift (cars[3]) waits in it.
    o += depot.environment()
    o.append(obj("pickup", "Pickup", pos=(-52, 0.6, -4), scale=(2, 1.2, 4.4), comps=[mesh("Box", "Pickup"),
                                                                                  solid_box((1, 1, 1))]))
    o.append(inst("pool_barrels", "barrels", pos=(-30, 0, -6)))
    # Trees between and beside the roads, mountains on the horizon.
    kinds = ["tree_pine", "tree_oak", "tree_birch", "tree_cypress", "bush", "tree_fir"]
    k = 0
    for x in (-80, -20, 20, 66):
        for z in range(-20, 240, 26):
            o.append(inst("tree_%d" % k, kinds[k % 6], pos=(x + (k % 3) * 1.5, 0, z + (k % 4) * 2)))
            k += 1
    for i, (x, z) in enumerate(((-180, 300), (-60, 340), (80, 330), (200, 260), (-220, 80), (230, 40))):
        # Standing on the hills, a little sunk so no rim shows.
        y = terrain.ground_height(x, z, samples)
        o.append(inst("mountain_%d" % i, "mountain", pos=(x, round((y or 0) - 3, 2), z)))
    o += traffic()
    return o


def traffic():
    """Convoy trucks on the cross road behind the starts; off in the airfield levels."""
    o = [obj("traffic", "Traffic")]
    o.append(obj("traffic_path", "Traffic Path", "traffic", comps=[{"type": "WaypointsHolder"}]))
    for k, x in enumerate((-90, 90)):
        o.append(obj("traffic_wp_%d" % k, "Waypoint %d" % k, "traffic_path", (x, 0.9, -14), comps=[{"type": "Waypoint"}]))
    for k, x in enumerate((-60, 20)):
        t = "convoy_%d" % k
        o.append(obj(t, "Convoy Truck %d" % k, "traffic", (x, 0.9, -14), rot=(0, 90, 0), comps=[
            {"type": "RigidBody", "mass": 4000, "is_kinematic": True, "use_gravity": False},
            solid_box((2.5, 1.6, 6.8), (0, 1.0, 0)),
            {"type": "WaypointMover", "waypointsHolder": ref("traffic_path", "WaypointsHolder"),
             "followingType": "SmoothFacing", "loopingType": "PingPong", "movementSpeed": 7, "damping": 2,
             "StartFromNearestWaypoint": True, "ignorePositionAtAxis": {"x": False, "y": True, "z": False}}]))
        o += [shape(t + "_cab", "Box", "Olive", t, (0, 1.4, 2.35), (2.4, 1.6, 1.9), name="Cab"),
              shape(t + "_bed", "Box", "Khaki", t, (0, 1.5, -1.05), (2.5, 1.9, 4.5), name="Covered Bed"),
              shape(t + "_chassis", "Box", "Steel", t, (0, 0.35, 0), (1.9, 0.35, 6.7), name="Chassis")]
        for w, (wx, wz) in enumerate(((-1.0, 1.9), (1.0, 1.9), (-1.0, -1.7), (1.0, -1.7))):
            o.append(obj("%s_wheel_%d" % (t, w), "Wheel", t, (wx, 0, wz), comps=[{"type": "Wheel", "speed": 420}]))
            o.append(shape("%s_tyre_%d" % (t, w), "Cylinder", "Rubber", "%s_wheel_%d" % (t, w), (0, 0, 0),
                           (1.0, 0.4, 1.0), rot=(0, 0, 90), name="Tyre"))
    return o


def cut_scene():
    """StartScene: five shots for the level controller's cut scene (children 0 and 3 are animated)."""
    o = [obj("start_scene", "Start Scene", active=False)]
    shots = [("Shot Convoy", True, True), ("Shot Depot", False, False), ("Shot Road", False, False),
             ("Crew", True, True), ("Title Card", True, False)]
    for k, (name, active, animated) in enumerate(shots):
        comps = [{"type": "Camera", "field_of_view": 50, "depth": 4}] if k < 3 else []
        if animated:
            comps.append({"type": "Animator", "enabled": False, "controller": "cutscene_%d" % k})
        o.append(obj("shot_%d" % k, name, "start_scene", (0, 6 + k, -20 + 10 * k), rot=(12, 0, 0), active=active,
                     comps=comps))
    return o


# ---- levels ---------------------------------------------------------------------------------

ZONE_PREFAB = {"load": "loading_zone", "stage": "stage_goal", "point": "pointer_goal", "fuel": "fuel_stop",
               "final": "final_goal"}
HAZARD_PREFAB = {"barrier": "barrier", "drum": "oil_drum", "explosives": "explosives", "civilian": "civilian",
                 "pond": "pond"}


def walk_path(pid, parent, *points):
    o = [obj(pid, "Soldier Path", parent, comps=[{"type": "WaypointsHolder"}])]
    for k, p in enumerate(points):
        o.append(obj("%s_%s" % (pid, "abcdefgh"[k]), "Waypoint %d" % k, pid, p, comps=[{"type": "Waypoint"}]))
    return o


def soldier(sid, parent, at, path, vehicle, active):
    return inst(sid, "soldier", parent, pos=at, rot=(0, -90, 0), active=active, overrides={"soldier": {"components": {
        "WaypointMover": {"waypointsHolder": ref(path, "WaypointsHolder")},
        "armymen": {"ps": ref(vehicle, "PlayerScript"), "gc": ref(GC, "Game_Controller")}}}})


def pose_of(p):
    """A step's place: z on the lane (facing +z) or a pose (dx, z, yaw)."""
    return (0.0, float(p), 0) if isinstance(p, (int, float)) else p


def at(pose, lx, lz):
    x, z = lv.local_to_lane(pose, lx, lz)
    return (round(x, 2), 0, round(z, 2))


def level_root(n, L):
    """Objects of level index n, under its root (positions are lane-relative)."""
    root = "level_%d" % n
    lane_x = L.get("x", lv.LANES[L["lane"]])
    vehicle = "second" if L["lane"] == "B" else "player"
    zones = L.get("zones", {})
    o = [obj(root, "Level %d" % n, pos=(lane_x, 0, 0), active=False)]
    steps = L["steps"]
    heads = []
    for k, st in enumerate(steps):
        heads.append("L%d_%s%d" % (n, st[0], k))

    def reveal_next(k):
        return ref(heads[k + 1]) if k + 1 < len(heads) else None

    def place(pose):
        # A bay on a ramp also gives its height and pitch.
        y, pitch = (pose[3], pose[4]) if len(pose) > 3 else (0, 0)
        return {"pos": (pose[0], y, pose[1]), "rot": (pitch, pose[2], 0) if pose[2] or pitch else None}

    for k, st in enumerate(steps):
        kind, sid, first = st[0], heads[k], k == 0
        if kind in ZONE_PREFAB and kind != "final":
            ov = {"reveal": {"components": {"plsnetrigger": {"myobj": reveal_next(k)}}}}
            if kind == "fuel":
                ov["zone"] = {"components": {"FirstPoint": {"fuelBar": ref("fuel_bar", "Image"),
                                                            "F_base": ref("fuel_panel")}}}
            o.append(inst(sid, zones.get(kind, ZONE_PREFAB[kind]), root, active=first, overrides=ov,
                          **place(pose_of(st[1]))))
        elif kind in ("final", "drop"):
            pose, count = pose_of(st[1]), st[2]
            squad = []
            # The squad waits beside the bay's mouth and walks in; they board on reaching
            # the truck or the bay's volume.
            for s in range(count):
                soldier_id = "%s_soldier%d" % (sid, s)
                start = at(pose, -1.6 + s * 1.0, -9.5)
                end = at(pose, 0.0, -2.0 + s * 0.5)
                o += walk_path(soldier_id + "_path", root, start, end)
                o.append(soldier(soldier_id, root, start, soldier_id + "_path", vehicle, False))
                squad.append(ref(soldier_id))
            # Halts the squad at the tailgate; shown with them when the goal fires.
            stopper = sid + "_tailgate"
            o.append(obj(stopper, "Tailgate", root, at(pose, 0, -1.5), rot=(0, pose[2], 0), active=False, comps=[
                trigger_box((3, 2, 1.5), (0, 1, 0)), {"type": "soldier_stoper"}]))
            squad.append(ref(stopper))
            o.append(inst(sid, zones.get(kind, "final_goal"), root, active=first,
                          overrides={"zone": {"components": {"Player_controllerFinal": {"soldiers": squad}}}},
                          **place(pose)))
        elif kind == "route":
            gates = st[1]
            o.append(obj(sid, "Checkpoint Route", root, active=first, comps=[{
                "type": "CheckpointController",
                "CheckpointsList": [ref("%s_c%d" % (sid, j), "Checkpoint") for j in range(len(gates))]}]))
            for j, z in enumerate(gates):
                o.append(inst("%s_c%d" % (sid, j), "checkpoint", sid, pos=(0, 0, z), active=False,
                              name="Checkpoint %d" % (j + 1)))
            last = "%s_c%d" % (sid, len(gates) - 1)
            # Only live while the last gate is current: reached just before it, it shows the next step.
            # Passing the gate switches it off with the gate, so it stands 2 m round the gate on
            # every side: no way into the gate (from the side, from beyond) misses it.
            o.append(inst(sid + "_reveal", "reveal", last, pos=(0, 0, -4), overrides={"reveal": {"components": {
                "BoxCollider": {"size": [13, 3, 14]}, "plsnetrigger": {"myobj": reveal_next(k)}}}}))
        elif kind == "dest":
            o.append(obj(sid, "Destination Gates", root, active=first))
            o.append(inst(sid + "_final2", "destination_gate", sid, pos=(0, 0, st[1]), tag="Final2",
                          name="Final2 Gate"))
            o.append(inst(sid + "_final", "destination_gate", sid, tag="FinalDestination", name="Destination Gate",
                          **place(pose_of(st[2]))))
        else:
            raise ValueError("level %d: unknown step %r" % (n, kind))

    for k, hz in enumerate(L["hazards"]):
        hid = "L%d_h%d" % (n, k)
        if hz[0] == "board":
            _, z_gate, step, count = hz
            goal = pose_of(steps[step][1])
            squad = hid + "_squad"
            o.append(inst(hid, "reveal", root, pos=(0, 0, z_gate), name="Outpost Gate",
                          overrides={"reveal": {"components": {"plsnetrigger": {"myobj": ref(squad)}}}}))
            o.append(obj(squad, "Squad", root, active=False))
            for s in range(count):
                soldier_id = "%s_soldier%d" % (squad, s)
                # From behind the pocket's back wall, round its side and in at the mouth.
                start = at(goal, -3.0 + s * 1.5, 9.0)
                o += walk_path(soldier_id + "_path", root, start, at(goal, 5.0, 8.0), at(goal, 5.0, -7.5),
                               at(goal, 0.0, -7.5), at(goal, 0.0, -3.0 + s * 0.6))
                o.append(soldier(soldier_id, squad, start, soldier_id + "_path", vehicle, True))
            continue
        _, dx, z = hz
        o.append(inst(hid, HAZARD_PREFAB[hz[0]], root, pos=(dx, 0, z), rot=(0, 90, 0) if hz[0] == "civilian" else None))
    for k, (kind, dx, z) in enumerate(L["props"]):
        pid = "L%d_p%d" % (n, k)
        if kind == "sentry":
            o += sentry_post(pid, root, dx, z)
            continue
        o.append(inst(pid, kind, root, pos=(dx, 0, z), rot=(0, -90 if dx > 0 else 90, 0)))
    for k, wall in enumerate(L["walls"]):
        dx, z, w, d, yaw = wall[:5]
        height = wall[5] if len(wall) > 5 else 2.2
        o.append(obj("L%d_w%d" % (n, k), "Wall" if height > 0.5 else "Kerb", root, (dx, height / 2, z),
                     rot=(0, yaw, 0) if yaw else None, scale=(w, height, d),
                     comps=[mesh("Box", "Concrete"), solid_box((1, 1, 1))]))
    for k, (dx, z, yaw, run, grade, top) in enumerate(L.get("ramps", ())):
        o += terrain.dock_ramp("L%d_r%d" % (n, k), root, dx, z, yaw, run, grade, top)[0]
    for k, (dx, z) in enumerate(L["parked"]):
        o += parked_truck("L%d_k%d" % (n, k), root, dx, z)
    # The truck's levels say what each step asks for as it comes out; the plane's and the
    # forklift's say it at their vehicle's start (their "extra" objects).
    if "extra" not in L:
        boarding = {hz[2] for hz in L["hazards"] if hz[0] == "board"}
        for k, st in enumerate(steps):
            words = step_words(st, k in boarding)
            o.append(obj(heads[k] + "_line", "Objective Words", heads[k], comps=[objective_line(words)]))
    if "extra" in L:
        o += L["extra"](n, L)
    return o


def step_words(st, boarding):
    """The objective line for a truck level's step (`boarding`: a squad walks to its bay)."""
    kind = st[0]
    if kind == "route":
        return "Drive through every checkpoint in order"
    if kind == "dest":
        return "Drive through both gates to the destination"
    if kind == "load":
        return "Park in the loading bay and wait for the cargo"
    if kind == "fuel":
        return "Park in the fuel bay and wait while it fills"
    if boarding or (kind in ("final", "drop") and st[2] > 0):
        return "Park in the bay and wait for the squad to board"
    return LINE_WHEELS


def parked_truck(pid, root, dx, z):
    """A parked army truck: one solid body, cab and covered bed."""
    return [obj(pid, "Parked Truck", root, (dx, 0, z), comps=[solid_box((2.5, 3.0, 6.8), (0, 1.5, 0))]),
            shape(pid + "_cab", "Box", "Olive", pid, (0, 1.4, 2.35), (2.4, 1.6, 1.9), name="Cab"),
            shape(pid + "_bed", "Box", "Khaki", pid, (0, 1.6, -1.05), (2.5, 2.0, 4.5), name="Covered Bed"),
            shape(pid + "_chassis", "Box", "Steel", pid, (0, 0.45, 0), (2.0, 0.5, 6.7), name="Chassis")]


def sentry_post(pid, root, dx, z):
    """A sentry pacing 12 m up and down beside a tent; halfway he falls into a march."""
    o = walk_path(pid + "_path", root, (dx, 0, z - 6), (dx, 0, z + 6))
    o.append(inst(pid + "_tent", "tent", root, pos=(dx + (3.5 if dx > 0 else -3.5), 0, z), rot=(0, -90 if dx > 0 else 90, 0)))
    o.append(inst(pid, "sentry", root, pos=(dx, 0, z - 6), overrides={"soldier": {"components": {
        "WaypointMover": {"waypointsHolder": ref(pid + "_path", "WaypointsHolder")},
        # He brushes the tent's guy lines; the tent must not stop him.
        "IgnoreCollisions": {"ignoreCollisionWith": [ref(pid + "_tent", "BoxCollider")]}}}}))
    o.append(obj(pid + "_march", "March Here", root, (dx, 0, z + 3), comps=[
        trigger_box((2, 2, 5), (0, 1, 0)), {"type": "ChangeAnimation_Trigger", "animationToChange": "Move"}]))
    return o


def build(asset_files):
    n = len(lv.LEVELS)
    starts = [obj("start_positions", "Start Positions")]
    for i, L in enumerate(lv.LEVELS):
        x = L.get("x", lv.LANES[L["lane"]]) + L.get("start_dx", 0)
        starts.append(obj("start_%d" % i, "Start %d" % i, "start_positions", (x, START_Y, L["start_z"]),
                          rot=(0, L["start_yaw"], 0) if L["start_yaw"] else None))
    level_objs = []
    for i, L in enumerate(lv.LEVELS):
        level_objs += level_root(i, L)

    pick = lambda a, b: [a, b]  # noqa: E731  theme 0 (green), theme 1 (snow)
    controller = obj(GC, "Game Controller", comps=[
        {"type": "Game_Controller",
         "canGroup": ref("hud", "Canvas"), "help": ref("help_hint"),
         "level_Description": [L["desc"] for L in lv.LEVELS], "level_text": ref("level_text", "Text"),
         "LevelInfopanel": ref("info_panel"),
         "Levels": [ref("level_%d" % i) for i in range(n)],
         "StartPosition": [ref("start_%d" % i) for i in range(n)],
         "chasecamera": ref("chase_cam", "ChaseCamera"), "adLoading": ref("ad_loading"),
         "Game_Paused_Panel": ref("pause_panel"), "Game_Failed_Panel": ref("fail_panel"),
         "Game_Complete_Panel": ref("complete_panel"), "Loading_Screen": ref("loading_screen"),
         "nextbutton": ref("btn_next"), "TCash": ref("tcash", "Text"),
         "Player": ref("player", "VehicleController"), "Playersecond": ref("second", "VehicleController"),
         "levelssssnosss": ref("level_number", "Text"),
         "fxfbuttons": [ref("btn_4x4_fast"), ref("btn_4x4_crawl")],
         "TimerText": ref("timer_text", "Text"), "Level_timer": [lv.timer(i) for i in range(n)],
         "Woods": ref("player/woods"), "boxes": ref("player/boxes"), "blackpanel": ref("black_panel"),
         "_rotate": ref("tut_rotate"), "pinch": ref("tut_pinch"), "_tutorial": ref("tutorial"),
         "StartScene": ref("start_scene"), "skipbtn": ref("btn_skip"),
         "StartSceneObj": [ref("top_bar"), ref("status_bars"), ref("objective_hint")],
         # The first level of each mission opens with the cut scene (index 0 also starts
         # every replay mission of modes 1 and 2).
         "cutSceneLevels": [0, 10], "FailReason": ref("fail_reason", "Text")},
        {"type": "_Gamestart_",
         "cars": [ref("player"), ref("second"), ref("cargo_plane"), ref("forklift")],
         "DriveCamera": ref("chase_cam"), "Planecamera": ref("aerial_cam"), "car_btn": ref("car_btn"),
         "forklift_btn": ref("forklift_btn"), "plane_btn": ref("plane_btn"), "traffic": ref("traffic"),
         "controlchange": ref("controls_hint")},
        {"type": "Change_Material",
         "RoadMat_": "Road", "Roadtexlist": pick("road_summer", "road_snow"),
         "GroundMat_": "Ground", "Groundtexlist": pick("grass_summer", "grass_snow"),
         "MountainMat_": "Mountain", "Mountaintexlist": pick("rock_summer", "rock_snow"),
         "Trees1Mat_": "Pine", "Trees2Mat_": "Oak", "Trees3Mat_": "Birch", "Trees4Mat_": "Cypress",
         "Trees5Mat_": "Bush", "Trees6Mat_": "Fir",
         "Trees1texlist": pick("pine_summer", "pine_snow"), "Trees2texlist": pick("oak_summer", "oak_snow"),
         "Trees3texlist": pick("birch_summer", "birch_snow"), "Trees4texlist": pick("cypress_summer", "cypress_snow"),
         "Trees5texlist": pick("bush_summer", "bush_snow"), "Trees6texlist": pick("fir_summer", "fir_snow"),
         "boxMat": "Box", "BoxTextures": pick("crate_summer", "crate_snow"),
         "planeMat": "plane", "planeTexture": pick("apron_summer", "apron_snow"),
         "sky": ["Sky Day", "Sky Snow"],
         "pickupMaterial": "Pickup", "pickupTextures": ["camo_woodland", "camo_desert", "camo_winter"],
         "snow": ref("snow")},
        {"type": "MissionWeather", "render": ref("render", "RenderSettings"), "sun": ref("sun", "Light"),
         "rain": ref("rain"), "dusk_sky": "Sky Dusk", "night_sky": "Sky Night",
         "headlights": [ref(v + "/headlamp_beam", "Light") for v in ("player", "second")]},
    ])
    objects = [controller] + environment() + vehicles() + cameras() + hud() + cut_scene() + starts + level_objs
    return {"asset_files": asset_files, "objects": objects}
