/*
 * Chooses each frame which named clip the object's clip player should play, from the walker's
 * isMoving() and the inSpecialAction flag. start() finds the components and fills in missing clip
 * names; after that update() hands over to Move() or Idle() unless a jump is running. Jump()
 * raises the flag, and update() lowers it once the player has stopped. The Randomize methods
 * change only the stored names, so a new clip shows at the next play() that uses the name.
 */
#include "game/presentation/CharacterActions.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"
#include "game/presentation/WaypointMover.h"

namespace game {

void CharacterActions::start() {
    if (!waypointMover) waypointMover = scene_object().get_component<WaypointMover>();
    animationComponent = scene_object().get_component<engine::ClipPlayer>();
    // A clip name left empty takes the first variation, so a character set up with variations
    // alone still has a clip to play. With both empty the name stays empty.
    auto first_of = [](std::string& clip, const std::vector<std::string>& variations) {
        if (clip.empty() && !variations.empty()) clip = variations.front();
    };
    first_of(idleAnimation, idleVariations);
    first_of(moveAnimation, moveVariations);
    first_of(jumpAnimation, jumpVariations);
    // Like a clip player that starts its default clip by itself: without it Move(),
    // which only takes over from a playing clip, would never start.
    if (auto* player = animationComponent.get())
        if (!player->is_playing(time())) player->play(idleAnimation, time());
}

void CharacterActions::update() {
    auto* player = animationComponent.get();
    if (!player) {
        missing_player_.report(*this, "CharacterActions", "no ClipPlayer on the object (animationComponent)");
        return;
    }
    auto* mover = waypointMover.get();
    const bool moving = mover && mover->isMoving();
    // Checked before the clip rules because Move() takes over from whatever is playing and would
    // cut the jump clip short.
    if (inSpecialAction) {
        if (!player->is_playing(time())) {
            inSpecialAction = false;
            // Back to walking or standing, so the clip rules below have a clip to go on from.
            player->play(moving ? moveAnimation : idleAnimation, time());
        }
        return;
    }
    if (!mover) missing_walker_.report(*this, "CharacterActions", "waypointMover is not set");
    if (moving) Move();
    else Idle();
}

void CharacterActions::Move() {
    auto* player = animationComponent.get();
    if (player && player->is_playing(time())) player->play(moveAnimation, time());
}

void CharacterActions::Idle() {
    auto* player = animationComponent.get();
    if (!player) return;
    // Replaces only a stopped player or the move clip; another clip that is still playing runs to
    // its end first.
    if (!player->is_playing(time()) || player->is_playing(moveAnimation, time())) player->play(idleAnimation, time());
}

void CharacterActions::Jump() {
    inSpecialAction = true;
    if (auto* player = animationComponent.get()) player->play(jumpAnimation, time());
    if (auto* body = scene_object().get_component<engine::RigidBody>()) body->add_relative_impulse(jumpForce);
    else report_fault(*this, "CharacterActions", "Jump: no physics body on the object to push");
}

std::string CharacterActions::RandomizeAnimation(const std::vector<std::string>& variations) {
    if (variations.empty()) return {};
    // Relies on range() leaving out its upper end: with three variations the index must be 0, 1 or
    // 2.
    int i = world()->random().range(0, static_cast<int>(variations.size()));
    return variations[static_cast<size_t>(i)];
}

void CharacterActions::RandomizeIdle() {
    // RandomizeAnimation() gives an empty name for an empty list, so the check keeps the current
    // clip instead. The draw may also return the clip already in use.
    if (!idleVariations.empty()) idleAnimation = RandomizeAnimation(idleVariations);
}
void CharacterActions::RandomizeMove() {
    if (!moveVariations.empty()) moveAnimation = RandomizeAnimation(moveVariations);
}
void CharacterActions::RandomizeJump() {
    if (!jumpVariations.empty()) jumpAnimation = RandomizeAnimation(jumpVariations);
}

void CharacterActions::describe(engine::Schema<CharacterActions>& s) {
    s.field("waypointMover", &CharacterActions::waypointMover)
        .field("idleAnimation", &CharacterActions::idleAnimation)
        .field("moveAnimation", &CharacterActions::moveAnimation)
        .field("jumpAnimation", &CharacterActions::jumpAnimation)
        .field("idleVariations", &CharacterActions::idleVariations)
        .field("moveVariations", &CharacterActions::moveVariations)
        .field("jumpVariations", &CharacterActions::jumpVariations)
        .field("jumpForce", &CharacterActions::jumpForce)
        .method("Idle", &CharacterActions::Idle)
        .method("Move", &CharacterActions::Move)
        .method("Jump", &CharacterActions::Jump)
        .method("RandomizeIdle", &CharacterActions::RandomizeIdle)
        .method("RandomizeMove", &CharacterActions::RandomizeMove)
        .method("RandomizeJump", &CharacterActions::RandomizeJump);
}

}  // namespace game
