/*
 * Gives the level the look of the stored mission number. The first update reads Current_M,
 * weather_of_mission turns it into a weather, and apply copies that weather's row from look_of
 * into the render settings, sun, lamps and rain object. Day changes nothing, and nothing here
 * undoes a look once set.
 */
#include "game/level/MissionWeather.h"

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/level/LevelSupport.h"
#include "game/shell/Keys.h"

namespace game {

namespace {

struct Look {
    float sun;               // sun intensity
    engine::Color sun_color;
    engine::Color ambient;
    bool fog;
    engine::Color fog_color;
    float fog_density;
    bool lamps;
    bool rain;
};

Look look_of(Weather w) {
    switch (w) {
        case Weather::Dusk:
            return {0.55f, {1.0f, 0.62f, 0.38f, 1}, {0.32f, 0.26f, 0.3f, 1}, true, {0.62f, 0.45f, 0.4f, 1}, 0.006f, true, false};
        case Weather::Night:
            return {0.12f, {0.55f, 0.62f, 0.9f, 1}, {0.07f, 0.08f, 0.13f, 1}, true, {0.04f, 0.05f, 0.08f, 1}, 0.008f, true, false};
        case Weather::Fog:
            return {0.6f, {0.9f, 0.92f, 0.95f, 1}, {0.45f, 0.46f, 0.48f, 1}, true, {0.7f, 0.72f, 0.74f, 1}, 0.022f, true, false};
        case Weather::Rain:
            return {0.45f, {0.75f, 0.8f, 0.88f, 1}, {0.3f, 0.32f, 0.36f, 1}, true, {0.45f, 0.48f, 0.52f, 1}, 0.012f, true, true};
        case Weather::Day:
            break;
    }
    // Day ends here with an empty look, sun 0 and lamps off, so apply has to return before asking
    // for it.
    return {};
}

}  // namespace

Weather weather_of_mission(int mission) {
    switch (mission) {
        case 2: return Weather::Dusk;
        case 3: return Weather::Night;
        case 4: return Weather::Fog;
        case 5: return Weather::Rain;
        default: return Weather::Day;
    }
}

void MissionWeather::describe(engine::Schema<MissionWeather>& s) {
    s.field("render", &MissionWeather::render)
        .field("sun", &MissionWeather::sun)
        .field("rain", &MissionWeather::rain)
        .field("headlights", &MissionWeather::headlights)
        .field("dusk_sky", &MissionWeather::dusk_sky)
        .field("night_sky", &MissionWeather::night_sky);
}

void MissionWeather::update() {
    if (done_) return;
    // Set before applying, so an unset reference is reported once and not on each frame.
    done_ = true;
    apply(weather_of_mission(world()->store().get_int(keys::Current_M, 0)));
}

void MissionWeather::apply(Weather w) {
    applied_ = w;
    if (w == Weather::Day) return;  // the scene and the theme already say it
    Look l = look_of(w);
    if (render) {
        render->ambient = l.ambient;
        render->fog = l.fog;
        render->fog_color = l.fog_color;
        render->fog_density = l.fog_density;
        // Fog and rain have no sky of their own: null leaves the current skybox, as does an unset
        // dusk or night sky.
        engine::MaterialRef sky = w == Weather::Night ? night_sky : w == Weather::Dusk ? dusk_sky : nullptr;
        if (sky) render->skybox = sky;
    } else {
        report_missing(*this, "render");
    }
    if (sun) {
        sun->intensity = l.sun;
        sun->color = l.sun_color;
    } else {
        report_missing(*this, "sun");
    }
    // Lamps come on in fog and rain too, since each look other than Day sets them; unset entries
    // are skipped without a report.
    for (auto& lamp : headlights)
        if (lamp) lamp->enabled = l.lamps;
    if (l.rain) set_active(*this, rain, true, "rain");
}

}  // namespace game
