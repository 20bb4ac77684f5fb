// The one component that advances every live tween once per frame. It owns the live
// tweens; a tween that leaves `tweens` is never ticked again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "game/presentation/tween/Tween.h"

namespace Zentrik {

class TweenManager : public engine::Component {
public:
    // The one live manager; tests absent once it is destroyed.
    static inline engine::Ref<TweenManager> instance;

    // Live tweens in registration order.
    std::vector<std::shared_ptr<Tween>> tweens;
    // When set, a tween that fails during its tick is reported in the log.
    bool debug = false;

    // The per-frame pass: last index down to 0. A tween may stop itself or others from its
    // callbacks; each live tween is ticked at most once per pass, and tweens made during
    // the pass first tick in the next one.
    void Tick();

protected:
    void OnCreated() override;
    void OnFrame() override { Tick(); }
    void OnDestroyed() override;

private:
    friend class Tween;

    void Register(std::shared_ptr<Tween> tween);
    void OnSceneUnload(const std::string& scene);

    uint64_t pass_ = 0;
    bool subscribed_ = false;
};

}  // namespace Zentrik
