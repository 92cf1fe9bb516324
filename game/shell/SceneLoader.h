#pragma once
// What the three scene loaders (Loading, Loadingstart, Loadingstart2) share: 0.2 s after
// they start they begin loading their target in the background with activation held
// back, show the progress as a percentage (and, except Loading, as a fill), and let
// the switch happen once the engine reports the scene ready (raw progress 0.9). A panel
// hidden and shown again while its loader works (hiding stops the loading sequence)
// picks up the same load where it was.

#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/ui/ui.h"

namespace engine {
class AsyncLoad;
}

namespace game {

/// The read-out of a displayed progress (0..1): times 100 in 32-bit floats, to the
/// nearest integer (an exact half to the even neighbour), then " %".
std::string percent_label(float progress);
/// The read-out for a raw load progress: raw / 0.9 clamped to 0..1, then percent_label.
std::string loading_percent_label(float raw_progress);

class SceneLoader : public engine::Behaviour {
public:
    /// Filled image whose fill amount shows the progress.
    engine::Ref<engine::Image> loadingImg;
    /// The scene to load.
    std::string SceneName;
    engine::Ref<engine::Text> precentage_lbl;

    void start() override;
    void on_enable() override;

    /// Displayed progress, 0 to 1.
    float displayed_progress() const { return progress; }

protected:
    /// `initial_wait` 0 waits one frame; `fills` says whether the image follows;
    /// `label` names the behaviour in log lines.
    SceneLoader(const char* label, float initial_wait, bool fills)
        : label_(label), initial_wait_(initial_wait), fills_(fills) {}
    SceneLoader(const SceneLoader&) = default;

    /// Run by the delayed call "LoadingEnable".
    void LoadingEnable();
    /// The loading sequence.
    engine::Sequence AsynchronousLoad();

    template <class T>
    static void describe_common(engine::Schema<T>& s) {
        s.method("LoadingEnable", &SceneLoader::LoadingEnable).sequence("AsynchronousLoad", &SceneLoader::AsynchronousLoad);
    }

    float progress = 0.0f;

private:
    const char* label_;
    std::shared_ptr<engine::AsyncLoad> op_;  // the load under way, kept while hidden
    bool began_ = false;                     // start() ran
    float initial_wait_;
    bool fills_;
};

}  // namespace game
