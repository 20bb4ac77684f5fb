/*
 * Calls the frame callback with a constant step until it returns false or a limit is reached; with
 * neither limit set, no frame runs.
 */
#include "backends/headless/HeadlessBackend.h"

namespace backends::headless {

long long Run(const Options& options, const std::function<bool(float dt)>& frame) {
    long long frames = 0;
    double elapsed = 0.0;
    for (;;) {
        if (options.maxFrames > 0 && frames >= options.maxFrames) break;
        if (options.maxSeconds > 0.0 && elapsed + 1e-9 >= options.maxSeconds) break;
        if (options.maxFrames <= 0 && options.maxSeconds <= 0.0) break;
        // Counted before the call, so a frame that stops the run is included.
        ++frames;
        elapsed += options.frameTime;
        if (!frame(options.frameTime)) break;
    }
    return frames;
}

}  // namespace backends::headless
