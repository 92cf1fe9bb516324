/*
 * Rebuilds the matrix from the total game time each frame; GLM multiplies on the right, so the
 * last translate acts on a coordinate first.
 */
#include "game/presentation/RotateUVs.h"

namespace game {

void RotateUVs::update() {
    engine::Vec3 p(pivot, 0);
    engine::Mat4 m = glm::translate(engine::Mat4(1.0f), p);
    m = glm::rotate(m, glm::radians(time() * rotateSpeed), engine::kForward);
    matrix_ = glm::translate(m, -p);
}

}  // namespace game
