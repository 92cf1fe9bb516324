#pragma once
// Plays idle, move and jump clips on a clip-animated character according to its walker:
// the move clip while the walker moves (kept playing while anything plays), the idle
// clip otherwise, and the jump clip (with a push of the body) until it ends.
//
// Choices of ours: when the scene starts and nothing plays, the idle clip starts (as a
// clip player playing its default clip would), and when a jump ends the walk or idle
// clip is resumed; otherwise the move clip, which only takes over from a playing clip,
// would never start, and a jump in mid-walk would leave the character frozen.
//
// Clips are named clips of the object's ClipPlayer. No ClipPlayer: one error and
// nothing plays. No walker: one error, and the character counts as standing. A jump
// without a physics body plays the clip and logs an error for the push.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/schema.h"
#include "engine/media/media.h"
#include "game/presentation/Faults.h"

namespace game {

class WaypointMover;

class CharacterActions : public engine::Behaviour {
public:
    engine::Ref<WaypointMover> waypointMover;
    std::string idleAnimation;
    std::string moveAnimation;
    std::string jumpAnimation;
    std::vector<std::string> idleVariations;
    std::vector<std::string> moveVariations;
    std::vector<std::string> jumpVariations;
    /// Impulse of a jump, in the object's local frame.
    engine::Vec3 jumpForce{0};

    void Idle();
    void Move();
    void Jump();
    /// A uniformly random element of `variations` (empty when it is empty).
    std::string RandomizeAnimation(const std::vector<std::string>& variations);
    void RandomizeIdle();
    void RandomizeMove();
    void RandomizeJump();

    bool InSpecialAction() const { return inSpecialAction; }

    void start() override;
    void update() override;
    static void describe(engine::Schema<CharacterActions>& s);

private:
    bool inSpecialAction = false;
    engine::Ref<engine::ClipPlayer> animationComponent;
    FaultOnce missing_player_, missing_walker_;
};

}  // namespace game
