#pragma once
// On the vehicle: the health bar (0.35 lost per obstacle hit, colour bands, failure when
// empty), the obstacle's reaction to a hit, failure on a person or a fatal object, and
// completion once the vehicle has passed both destination volumes.
//
// Contacts arrive per collider pair; the vehicle has several solid parts (chassis, cab),
// so one crash can bring one contact per part in the same frame. Those count as one
// contact of the vehicle with that object: one hit.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/media/audio.h"
#include "engine/ui/ui.h"

namespace vehicle {
class ChaseCamera;
}

namespace game {

class Game_Controller;

class PlayerScript : public engine::Behaviour {
public:
    engine::Ref<engine::AudioSource> hitSound;
    /// Seconds between the colour steps of a fatally hit obstacle's flashing.
    float duration = 0.1f;
    /// Stops following the vehicle on a "Human" or "Fail" contact.
    engine::Ref<vehicle::ChaseCamera> endcamera;

private:
    /// Not read by any operation.
    [[maybe_unused]] bool isFail = false;

public:
    engine::Ref<engine::Text> hurdletext;
    int counter = 2;
    /// The health bar: its fill amount (0..1) is the vehicle's health.
    engine::Ref<engine::Image> HeathImage;

private:
    engine::Ref<Game_Controller> GP;
    bool once = false;
    bool c1 = false;
    bool c2 = false;
    bool cOnce = false;

    uint64_t contact_frame_ = 0;
    std::vector<engine::Ref<engine::SceneObject>> contacted_this_frame_;
    /// What "gamefail" tells the fail panel.
    std::string fail_reason_;

public:
    static constexpr engine::Color kGreen{0, 1, 0, 1};
    static constexpr engine::Color kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
    static constexpr engine::Color kRed{1, 0, 0, 1};
    static constexpr engine::Color kWhite{1, 1, 1, 1};

    static void describe(engine::Schema<PlayerScript>& s);
    void start() override;
    void update() override;
    void on_trigger_enter(engine::Collider& other) override;
    void on_collision_enter(const engine::Collision& c) override;

    void brakeon() {}
    void brakeoff() {}

private:
    engine::Sequence CollidderOn();
    engine::Sequence Hit(engine::Ref<engine::SceneObject> object);
    void damage();
    void colour_obstacle(engine::SceneObject* object, engine::Color c);
    void stop_following_and_fail();
    void gamefail();
    void smalldelay();
    void sdelay();
    void delayon();
    void delayoff();
};

}  // namespace game
