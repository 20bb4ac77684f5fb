// The headless backend: steps the frame callback with a fixed frame time as fast as the
// CPU allows, feeding scripted input. No window, no sleeping.
#pragma once

#include <functional>

namespace backends::headless {

struct Options {
    float frameTime = 1.0f / 60.0f;
    long long maxFrames = 0;  // 0: no frame limit
    double maxSeconds = 0.0;  // 0: no time limit (game seconds of unscaled frame time)
};

// frame(dt) runs one frame; it returns false to stop early.
long long Run(const Options& options, const std::function<bool(float dt)>& frame);

}  // namespace backends::headless
