#include <cstdio>

#include "backends/headless/HeadlessBackend.h"
#include "engine/core/core.h"
#include "game/scenes/Scenes.h"

int main() {
    engine::Engine engine;
    game::RegisterScenes(engine);
    engine.LoadScene(game::kSceneInit);
    backends::headless::Options options;
    options.maxFrames = 10;
    long long frames = backends::headless::Run(options, [&](float dt) {
        engine.Step(dt);
        return true;
    });
    std::printf("{\"scene\":\"%s\",\"frames\":%lld}\n", engine.activeSceneName().c_str(), frames);
    return 0;
}
