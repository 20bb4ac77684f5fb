// Input scripts of the headless program. An accepted script has finite times that never
// decrease and finite coordinates, and feeding it changes nothing but the input; a
// refused one gets one short line naming the line of the script.
#include <cmath>
#include <string>

#include "apps/common/InputScript.h"
#include "engine/input/input.h"
#include "fuzz/targets.h"

namespace fuzz {

int InputScript(const uint8_t* data, std::size_t size) {
    const QuietLog quiet;
    host::InputScript script;
    std::string error;
    if (!script.Parse(std::string(reinterpret_cast<const char*>(data), size), error)) {
        Check(error.rfind("input script line ", 0) == 0, "an error names the line");
        Check(error.find('\n') == std::string::npos && error.size() < 400, "an error is one short line");
        return 0;
    }
    double last = 0.0;
    for (const host::InputEvent& e : script.events()) {
        Check(std::isfinite(e.time) && e.time >= last, "times are finite and never decrease");
        Check(std::isfinite(e.x) && std::isfinite(e.y), "coordinates are finite");
        Check(std::isfinite(e.duration) && e.duration >= 0.0, "a drag lasts a finite time");
        last = e.time;
    }
    engine::Input input;
    script.FeedUntil(last, input);
    Check(std::isfinite(input.PointerPosition().x) && std::isfinite(input.PointerPosition().y), "the pointer stays finite");
    return 0;
}

}  // namespace fuzz
