"""The scenes: splash (build index 0), mainmenu (1) and gameplay (2)."""

from content_lib import *  # noqa: F401,F403
import gameplay
import mainmenu

ASSETS = ["common"]


def splash():
    """The start-up splash: loads "mainmenu" 5 s after it starts; holds the audio director
    (it survives every later scene) and the ad start-up."""
    o = [
        obj("camera", "Splash Camera", pos=(0, 2, -8), comps=[{"type": "Camera", "background": "#1d2414", "depth": 0}]),
        obj("splash", "Splash", comps=[{"type": "startdelay"}]),
        obj("sound_player", "Sound_Player", comps=[
            {"type": "AudioSource", "volume": 1.0},
            {"type": "Sound_Player", "Sound": "click", "hurt": "hurt", "blast": "blast", "mainmenusoundd": "menu_music",
             "gameplaysoundd": "convoy_horn", "LH_Sound": "lh_sound", "G_Sound": "drive_music", "Btn_Sound": "button",
             "Levelfail_Sound": "level_fail", "coinsound": "coin", "fuelsound": "fuel",
             "LevelComplete_Sound": ["complete_short", "complete_fanfare", "complete_march"],
             "audios2": ref("music_source", "AudioSource")}]),
        obj("music_source", "Music", "sound_player", comps=[{"type": "AudioSource", "volume": 1.0}]),
        # Identifiers of our own ad units (the simulated networks accept any).
        obj("ads", "Ads Start-up", comps=[{"type": "InitializeAdsManager",
             "AdmobAppID": "fieldhaul-app~0001", "TopBannerLeftID": "fieldhaul-banner-top-left",
             "TopBannerRightID": "fieldhaul-banner-top-right", "BottomBannerLeftID": "fieldhaul-rect-bottom-left",
             "BottomBannerRightID": "fieldhaul-rect-bottom-right", "AdmobIntersID": "fieldhaul-interstitial",
             "AdmobRewardedID": "fieldhaul-rewarded", "VideoNetID": "fieldhaul-video-game"}]),
        obj("canvas", "Splash Canvas", comps=[
            {"type": "Canvas", "sort_order": 0},
            {"type": "CanvasScaler", "reference_resolution": [1280, 720], "screen_match_mode": "MatchWidthOrHeight"},
            {"type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]}]),
        ui("backdrop", "canvas", (0, 0), stretch=True, name="Backdrop", comps=[image("#ffffff", "menu_backdrop")]),
        ui("title", "canvas", (900, 120), (0, 80), name="Title", comps=[text("FIELDHAUL", 96, "#e8dca0")]),
        ui("subtitle", "canvas", (900, 50), (0, -10), name="Subtitle",
           comps=[text("Army Truck Parking & Supply", 34, "#c8c8b4")]),
        ui("bar_back", "canvas", (600, 18), (0, -120), name="Loading Bar Back", comps=[image("#00000080")]),
        ui("bar", "bar_back", (-4, -4), stretch=True, name="Loading Bar", comps=[
            image("#e0b020", fill=0.0, fill_method="Horizontal"),
            {"type": "Cooldown", "cooldown": ref("bar", "Image"), "coolingDown": True, "waitTime": 5.0}]),
        # A tap anywhere on the splash skips it.
        obj("skip", "Skip Splash", comps=[{"type": "LoadExample"}]),
        ui("btn_skip_splash", "canvas", (0, 0), stretch=True, name="Tap To Skip", comps=[
            image("#00000000"),
            {"type": "Button", "on_click": [bind("skip", "LoadExample", "LoadExampleLevel", "mainmenu")]}]),
        ui("skip_hint", "canvas", (300, 36), (-170, 40), anchor=(1, 0), name="Skip Hint",
           comps=[text("Tap to skip", 20, "#9a9a88", "MiddleRight")]),
        # The ad facade lives here from the first start; a later copy (after Home) steps aside.
        obj("ads_manager", "AdsManager", comps=[{"type": "AdsManager"}]),
        ui("studio", "canvas", (600, 40), (0, 40), anchor=(0.5, 0), name="Studio",
           comps=[text("a Fieldhaul Games production", 22, "#9a9a88")]),
    ]
    return {"asset_files": ASSETS, "objects": o}


def build():
    # content/scenes/build.json (the scene list) is kept by hand: splash, mainmenu, gameplay.
    return {
        "content/scenes/splash.json": splash(),
        "content/scenes/mainmenu.json": mainmenu.build(ASSETS),
        "content/scenes/gameplay.json": gameplay.build(ASSETS),
    }
