#pragma once
// A sprite that fades out over `lifeSpan` seconds of game time and then removes its
// object. The seconds left are counted in double precision, so the object goes on the
// frame its life span ends. No sprite renderer on the object: one error, and it still
// removes itself on time.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/media/media.h"

namespace game {

class sprite_fading : public engine::Behaviour {
public:
    float lifeSpan = 30.0f;
    float alpha = 1.0f;
    /// Seconds left.
    float life = 0.0f;

    void start() override;
    void update() override;
    static void describe(engine::Schema<sprite_fading>& s);

private:
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    double elapsed_ = 0;
    bool removed_ = false;
};

}  // namespace game
