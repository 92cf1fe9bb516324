#pragma once
// Scene faults found by the presentation behaviours: one error line naming the
// behaviour, its object and the field, and the step is skipped.

#include <string>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace game {

inline void report_fault(const engine::Behaviour& b, std::string_view type, std::string_view what) {
    b.world()->log().error(std::string(type) + " on '" + b.scene_object().name + "': " + std::string(what) +
                           "; step skipped");
}

/// For faults met every frame: reports the first time only.
class FaultOnce {
public:
    void report(const engine::Behaviour& b, std::string_view type, std::string_view what) {
        if (reported_) return;
        reported_ = true;
        report_fault(b, type, what);
    }

private:
    bool reported_ = false;
};

}  // namespace game
