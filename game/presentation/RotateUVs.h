#pragma once
// Builds every frame a rotation of texture coordinates about `pivot` by game time x
// `rotateSpeed` degrees (move by -pivot, rotate about the view axis, move back). Which
// material property would take it is not fixed, so it is kept as a read-out only and
// changes nothing on screen.

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/schema.h"

namespace game {

class RotateUVs : public engine::Behaviour {
public:
    float rotateSpeed = 10.0f;
    engine::Vec2 pivot{0.5f, 0.5f};

    /// This frame's texture-coordinate rotation.
    const engine::Mat4& uv_matrix() const { return matrix_; }

    void update() override;
    static void describe(engine::Schema<RotateUVs>& s) {
        s.field("rotateSpeed", &RotateUVs::rotateSpeed).field("pivot", &RotateUVs::pivot);
    }

private:
    engine::Mat4 matrix_{1.0f};
};

}  // namespace game
