#include "game/shell/SceneLoader.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"

namespace game {

std::string loading_percent_label(float raw_progress) {
    return percent_label(std::clamp(raw_progress / 0.9f, 0.0f, 1.0f));
}

std::string percent_label(float progress) {
    const float scaled = progress * 100.0f;
    // Half to even, whatever rounding mode the floating-point unit is in.
    float whole = std::floor(scaled);
    const float frac = scaled - whole;
    if (frac > 0.5f || (frac == 0.5f && std::fmod(whole, 2.0f) != 0.0f)) whole += 1.0f;
    return std::to_string(static_cast<int>(whole)) + " %";
}

void SceneLoader::start() {
    began_ = true;
    world()->scenes().background_priority = engine::LoadPriority::High;
    invoke("LoadingEnable", 0.2f);
}

void SceneLoader::on_enable() {
    // Shown again after hiding stopped the sequence (or let the delayed start pass while
    // hidden): the load goes on, the same load where it was.
    if (!began_ || (op_ && op_->is_done())) return;
    stop_sequence("AsynchronousLoad");
    if (op_) {
        start_sequence("AsynchronousLoad");
    } else if (!is_invoking("LoadingEnable")) {
        invoke("LoadingEnable", 0.2f);
    }
}

void SceneLoader::LoadingEnable() {
    // While hidden the sequence cannot run; on_enable starts it when the panel is back.
    if (scene_object().active_in_hierarchy()) start_sequence("AsynchronousLoad");
    cancel_invoke();
}

engine::Sequence SceneLoader::AsynchronousLoad() {
    engine::World& w = *world();
    if (!op_) {
        if (initial_wait_ > 0.0f)
            co_await engine::wait_seconds(initial_wait_);
        else
            co_await engine::wait_frame();
        op_ = w.scenes().load_scene_async(SceneName);
    }
    std::shared_ptr<engine::AsyncLoad> op = op_;
    if (!op) {
        // The read-out stays as it is: the player sees the loading screen, nothing breaks.
        w.log().error(std::string(label_) + " on \"" + scene_object().name + "\": SceneName \"" + SceneName +
                      "\" is not on the scene list; nothing is loaded");
        co_return;
    }
    op->allow_scene_activation = false;
    while (!op->is_done()) {
        const float raw = op->progress();
        progress = std::clamp(raw / 0.9f, 0.0f, 1.0f);
        if (precentage_lbl) precentage_lbl->text = loading_percent_label(raw);
        if (fills_ && loadingImg) loadingImg->set_fill_amount(progress);
        if (raw == 0.9f) {
            op->allow_scene_activation = true;
            w.scenes().unload_unused_assets();
        }
        co_await engine::wait_frame();
    }
}

}  // namespace game
