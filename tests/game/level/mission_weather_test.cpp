// MissionWeather: the replay missions of modes 1 and 2 change the look of the level,
// and nothing else.

#include <gtest/gtest.h>

#include "engine/media/media.h"
#include "engine/testing/harness.h"
#include "game/level/Change_Material.h"
#include "game/level/MissionWeather.h"
#include "game/menu/Main_Menu_Controller.h"
#include "game/shell/Keys.h"

namespace {

using engine::SceneObject;

// Tests tell skies apart by this name alone, so each sky in a test needs its own.
engine::MaterialRef sky(const std::string& n) {
    auto m = std::make_shared<engine::Material>();
    m->name = n;
    return m;
}

// Each rig carries its own harness and so its own store and world, which lets one test hold
// several missions side by side. The raw pointers refer to objects made through h and are for use
// while the rig lives.
struct WeatherRig {
    engine::testing::Harness h;
    engine::RenderSettings* rs = nullptr;
    engine::Light* sun = nullptr;
    engine::Light* lamp = nullptr;
    SceneObject* rain = nullptr;
    game::MissionWeather* mw = nullptr;
    engine::MaterialRef day = sky("day"), dusk = sky("dusk"), night = sky("night");

    // With with_key false the mission argument is ignored and Current_M stays unset. The key is
    // written before the component exists, so it is in place whenever the component reads it.
    explicit WeatherRig(int mission, bool with_key = true) {
        if (with_key) h->store().set_int(game::keys::Current_M, mission);
        rs = &h.object("Render").add_component<engine::RenderSettings>();
        // The start state is a plain day: day sky, fog off, lamp off, rain inactive. A difference
        // found after the step therefore comes from the weather.
        rs->skybox = day;
        rs->fog = false;
        sun = &h.object("Sun").add_component<engine::Light>();
        sun->kind = 0;
        lamp = &h.object("Lamp").add_component<engine::Light>();
        lamp->enabled = false;
        rain = &h.object("Rain");
        rain->set_active(false);
        mw = &h.object("Weather").add_component<game::MissionWeather>();
        mw->render = rs;
        mw->sun = sun;
        mw->rain = rain;
        mw->headlights = {lamp};
        mw->dusk_sky = dusk;
        mw->night_sky = night;
        h.step();
    }
};

TEST(MissionWeather, EachReplayMissionHasItsOwnLook) {
    struct Case {
        int mission;
        game::Weather weather;
        bool lamps, rain, fog;
        const char* sky;
    };
    // Missions 2 to 5 each turn on lamps and fog. Only 5 adds rain, and 4 and 5 keep the day sky.
    // The values 0, 6 and -1 lie outside 1 to 5 and must fall back to plain day.
    const Case cases[] = {
        {0, game::Weather::Day, false, false, false, "day"},
        {1, game::Weather::Day, false, false, false, "day"},
        {2, game::Weather::Dusk, true, false, true, "dusk"},
        {3, game::Weather::Night, true, false, true, "night"},
        {4, game::Weather::Fog, true, false, true, "day"},
        {5, game::Weather::Rain, true, true, true, "day"},
        {6, game::Weather::Day, false, false, false, "day"},
        {-1, game::Weather::Day, false, false, false, "day"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mission " + std::to_string(c.mission));
        WeatherRig r(c.mission);
        EXPECT_EQ(r.mw->applied(), c.weather);
        EXPECT_EQ(r.lamp->enabled, c.lamps);
        EXPECT_EQ(r.rain->active_self(), c.rain);
        EXPECT_EQ(r.rs->fog, c.fog);
        EXPECT_EQ(r.rs->skybox->name, c.sky);
        if (c.weather == game::Weather::Day) {
            // The rig never sets an intensity, so an exact compare is fine: any scaling by the day
            // look would show.
            EXPECT_EQ(r.sun->intensity, 1.0f) << "daylight is the scene's own";
        } else {
            EXPECT_LT(r.sun->intensity, 1.0f);
        }
    }
}

TEST(MissionWeather, NightIsDarkerThanDuskAndFogIsThickerThanRain) {
    WeatherRig dusk(2), night(3), fog(4), rain(5);
    EXPECT_LT(night.sun->intensity, dusk.sun->intensity);
    // The channels are summed so that a tint may shift: one night channel may exceed its dusk
    // value as long as the total is lower.
    EXPECT_LT(night.rs->ambient.r + night.rs->ambient.g + night.rs->ambient.b,
              dusk.rs->ambient.r + dusk.rs->ambient.g + dusk.rs->ambient.b);
    EXPECT_GT(fog.rs->fog_density, rain.rs->fog_density);
}

TEST(MissionWeather, NoStoredMissionIsDaylight) {
    // The 0 is never stored here, unlike the mission 0 case above, where the key exists.
    WeatherRig r(0, false);
    EXPECT_EQ(r.mw->applied(), game::Weather::Day);
    EXPECT_FALSE(r.lamp->enabled);
}

TEST(MissionWeather, AppliesAfterTheThemePickedItsSky) {
    // The theme sets the sky when the scene starts; the weather must win over it.
    engine::testing::Harness h;
    h->store().set_int(game::keys::Current_M, 3);
    game::Main_Menu_Controller::levelNo(h.world()) = 1;
    auto& rs = h.object("Render").add_component<engine::RenderSettings>();
    auto& host = h.object("Level");
    // The weather is added before the theme on the same object, so it cannot win merely by being
    // added last.
    auto& mw = host.add_component<game::MissionWeather>();
    auto& cm = host.add_component<game::Change_Material>();
    cm.sky = {sky("day"), sky("snow")};
    mw.render = &rs;
    mw.night_sky = sky("night");
    h.step();
    ASSERT_TRUE(rs.skybox);
    EXPECT_EQ(rs.skybox->name, "night");
}

TEST(MissionWeather, MissingReferencesAreReportedAndTheRestApplies) {
    engine::testing::Harness h;
    h->store().set_int(game::keys::Current_M, 5);
    auto& lamp = h.object("Lamp").add_component<engine::Light>();
    lamp.enabled = false;
    auto& mw = h.object("Weather").add_component<game::MissionWeather>();
    // The second headlight is an empty reference, which must not keep the first lamp from being
    // lit for mission 5.
    mw.headlights = {&lamp, engine::Ref<engine::Light>()};
    h.step();
    EXPECT_TRUE(lamp.enabled);
    EXPECT_TRUE(h.log().contains("render"));
    EXPECT_TRUE(h.log().contains("sun"));
}

}  // namespace
