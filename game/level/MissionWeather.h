#pragma once
// The weather and time of day of the mission being played, on top of the level's theme.
// Missions 0 and 1 are played in daylight; the replay missions of the other two modes
// add dusk, night (headlights on), fog or rain. Only the look changes: the level index,
// the reward and the unlocks stay with the level controller.
//
// It applies once, in its first update, so it lands after the theme set-up that picks
// the sky when the scene starts.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/media/media.h"

namespace game {

enum class Weather { Day = 0, Dusk = 1, Night = 2, Fog = 3, Rain = 4 };

/// The weather of a stored mission number ("Current_M"): 2 dusk, 3 night, 4 fog, 5 rain,
/// anything else day.
Weather weather_of_mission(int mission);

class MissionWeather : public engine::Behaviour {
public:
    engine::Ref<engine::RenderSettings> render;
    engine::Ref<engine::Light> sun;
    /// Rain, shown in the rain mission.
    engine::Ref<engine::SceneObject> rain;
    /// Lamps of the vehicles, switched on at dusk and at night.
    std::vector<engine::Ref<engine::Light>> headlights;
    engine::MaterialRef dusk_sky;
    engine::MaterialRef night_sky;

    Weather applied() const { return applied_; }

    void update() override;
    static void describe(engine::Schema<MissionWeather>& s);

private:
    void apply(Weather w);
    bool done_ = false;
    Weather applied_ = Weather::Day;
};

}  // namespace game
