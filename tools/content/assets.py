"""The shared assets of every scene: synthesized clips, procedural textures, materials."""


def clip(name, synth, frequency=440, duration=0.2, gain=0.5, frequency_end=None):
    c = {"name": name, "synth": synth, "frequency": frequency, "duration": duration, "gain": gain}
    if frequency_end is not None:
        c["frequency_end"] = frequency_end
    return c


CLIPS = [
    clip("click", "tone", 880, 0.06, 0.4),
    clip("button", "tone", 660, 0.05, 0.4),
    clip("hurt", "noise", 300, 0.25, 0.5),
    clip("blast", "noise", 90, 0.7, 0.7),
    clip("crash", "noise", 140, 0.45, 0.7),
    # Engine loops: the vehicle's EngineSound sets their pitch from the power setting.
    clip("turbine", "engine", 180, 2.0, 0.3),
    clip("engine", "engine", 48, 2.0, 0.4),
    clip("menu_music", "chord", 220, 12.0, 0.25),
    clip("menu_ambience", "noise", 120, 6.0, 0.05),
    clip("drive_music", "chord", 196, 16.0, 0.22),
    clip("convoy_horn", "tone", 311, 0.8, 0.35),
    clip("lh_sound", "sweep", 300, 0.5, 0.4, frequency_end=900),
    clip("level_fail", "sweep", 440, 1.2, 0.5, frequency_end=110),
    clip("coin", "tone", 1320, 0.12, 0.4),
    clip("fuel", "sweep", 180, 2.0, 0.35, frequency_end=520),
    clip("complete_short", "chord", 392, 0.8, 0.45),
    clip("complete_fanfare", "chord", 523, 1.4, 0.45),
    clip("complete_march", "chord", 587, 1.6, 0.45),
]


def tex(name, pattern, tint):
    return {"name": name, "pattern": pattern, "tint": tint}


# Theme textures come in pairs: entry 0 for the green theme, entry 1 for snow.
TEXTURES = [
    tex("grass_summer", "grass", "#5f8f3a"), tex("grass_snow", "grass", "#e4eaee"),
    tex("road_summer", "road", "#5e5e5a"), tex("road_snow", "road", "#a9aeb4"),
    tex("rock_summer", "noise", "#7d6e5a"), tex("rock_snow", "noise", "#eef2f6"),
    tex("pine_summer", "grass", "#2f5d2a"), tex("pine_snow", "grass", "#d7e2dc"),
    tex("oak_summer", "grass", "#4d7d2c"), tex("oak_snow", "grass", "#cfd9d0"),
    tex("birch_summer", "grass", "#7fa53a"), tex("birch_snow", "grass", "#e8ece6"),
    tex("cypress_summer", "grass", "#375c34"), tex("cypress_snow", "grass", "#d2ddd5"),
    tex("bush_summer", "grass", "#55852f"), tex("bush_snow", "grass", "#dde5df"),
    tex("fir_summer", "grass", "#264d2a"), tex("fir_snow", "grass", "#c9d7cf"),
    tex("crate_summer", "stripes", "#b08850"), tex("crate_snow", "stripes", "#cfc3b2"),
    tex("apron_summer", "checker", "#9aa0a6"), tex("apron_snow", "checker", "#e2e6ea"),
    tex("sky_day", "gradient", "#7fb2e6"), tex("sky_snow", "gradient", "#c3cfdc"),
    tex("camo_woodland", "dots", "#556b2f"), tex("camo_desert", "dots", "#c2a66b"),
    tex("camo_winter", "dots", "#dfe5ea"),
    tex("bricks", "bricks", "#a0522d"), tex("canvas", "noise", "#b7a77a"),
    tex("metal", "noise", "#6a6e73"), tex("steel", "noise", "#aab0b8"),
    tex("hazard_stripes", "stripes", "#e0b020"),
    tex("planks", "stripes", "#9c7444"), tex("water", "noise", "#3b6ea5"),
    tex("menu_backdrop", "gradient", "#2b3520"), tex("lock_icon", "padlock", "#ffffff"),
    tex("steering_wheel", "steering_wheel", "#ffffff"),
    tex("burst", "burst", "#ffffff"),
]


def mat(name, color, texture=None, **more):
    m = {"name": name, "color": color}
    if texture:
        m["main_texture"] = texture
    m.update(more)
    return m


MATERIALS = [
    # Changed by Change_Material (shared: every object using one changes with it).
    mat("Road", [1, 1, 1, 1], "road_summer"),
    mat("Ground", [1, 1, 1, 1], "grass_summer", texture_scale=[60, 60]),
    mat("Mountain", [1, 1, 1, 1], "rock_summer"),
    mat("Pine", [1, 1, 1, 1], "pine_summer"),
    mat("Oak", [1, 1, 1, 1], "oak_summer"),
    mat("Birch", [1, 1, 1, 1], "birch_summer"),
    mat("Cypress", [1, 1, 1, 1], "cypress_summer"),
    mat("Bush", [1, 1, 1, 1], "bush_summer"),
    mat("Fir", [1, 1, 1, 1], "fir_summer"),
    mat("Box", [1, 1, 1, 1], "crate_summer"),
    mat("plane", [1, 1, 1, 1], "apron_summer"),
    mat("Sky Day", [1, 1, 1, 1], "sky_day"),
    mat("Sky Snow", [1, 1, 1, 1], "sky_snow"),
    # Skies of the replay missions (MissionWeather); the renderer takes the colour as the zenith.
    mat("Sky Dusk", [0.55, 0.36, 0.32, 1]),
    mat("Sky Night", [0.02, 0.03, 0.07, 1]),
    mat("Pickup", [1, 1, 1, 1], "camo_woodland"),
    # Vehicles.
    mat("Olive", [0.33, 0.4, 0.2, 1], smoothness=0.3),
    mat("Olive Dark", [0.22, 0.27, 0.14, 1]),
    mat("Khaki", [0.62, 0.57, 0.4, 1], "canvas"),
    # Light enough to read as bare metal in the shade, its highlight doing the rest in sun.
    mat("Steel", [0.92, 0.94, 0.97, 1], "steel", metallic=0.6, smoothness=0.5),
    mat("Rubber", [0.08, 0.08, 0.09, 1]),
    mat("Glass", [0.55, 0.7, 0.8, 1], smoothness=0.9),
    mat("Brake Lamp", [0.85, 0.05, 0.05, 1], emission=[0.6, 0, 0, 1]),
    mat("Indicator Lamp", [1, 0.6, 0.05, 1], emission=[0.8, 0.45, 0, 1]),
    mat("Head Lamp", [1, 0.97, 0.8, 1], emission=[0.5, 0.5, 0.4, 1]),
    mat("Logs", [0.55, 0.38, 0.22, 1], "planks"),
    mat("Marking", [0.9, 0.9, 0.86, 1]),
    mat("Forklift Yellow", [0.92, 0.68, 0.1, 1], smoothness=0.4),
    mat("Cast Iron", [0.26, 0.26, 0.27, 1], smoothness=0.2),
    # People.
    mat("Uniform", [0.36, 0.42, 0.25, 1], "camo_woodland"),
    mat("Skin", [0.87, 0.68, 0.52, 1]),
    mat("Helmet", [0.25, 0.3, 0.17, 1]),
    mat("Civilian", [0.2, 0.35, 0.75, 1]),
    # Zones and hazards.
    mat("Zone Edge", [0.07, 0.07, 0.06, 1]),
    mat("Zone Load", [1, 0.82, 0.1, 1], emission=[0.3, 0.25, 0, 1]),
    mat("Zone Stage", [0.95, 0.95, 0.95, 1], emission=[0.25, 0.25, 0.25, 1]),
    mat("Zone Final", [0.2, 0.9, 0.3, 1], emission=[0.05, 0.3, 0.08, 1]),
    mat("Zone Fuel", [1, 0.45, 0.1, 1], emission=[0.3, 0.12, 0, 1]),
    mat("Checkpoint", [0.2, 0.55, 1, 1], emission=[0.05, 0.15, 0.35, 1]),
    mat("Barrier", [1, 1, 1, 1], "hazard_stripes"),
    mat("Danger", [0.85, 0.1, 0.08, 1]),
    mat("Water", [0.6, 0.8, 1, 0.85], "water", smoothness=0.9),
    # Camp props.
    mat("Bark", [0.38, 0.27, 0.17, 1]),
    mat("Tent", [0.55, 0.55, 0.38, 1], "canvas"),
    mat("Wall", [1, 1, 1, 1], "bricks"),
    mat("Sandbag", [0.72, 0.64, 0.45, 1], "canvas"),
    mat("Concrete", [0.62, 0.62, 0.6, 1]),
    mat("Flag", [0.75, 0.1, 0.1, 1]),
    mat("Barrel", [0.25, 0.35, 0.2, 1], "metal"),
]


def common():
    """content/assets/common.json: an asset file is one assets section."""
    return {"clips": CLIPS, "textures": TEXTURES, "materials": MATERIALS}
