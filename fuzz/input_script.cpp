// Input scripts of the programs, recordings with their header among them. An accepted
// script has finite times that never decrease and finite coordinates, a header within
// what a run can be, and feeding it changes nothing but the input and calls the start
// handler once per start event; a refused one gets one short line naming the line.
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
    // A header holds only what a run can be: a known format, a level mode by name and a
    // frame time a run may have.
    const host::RecordedRun& run = script.recorded();
    Check(run.format >= 1 && run.format <= host::RecordedRun::kFormat, "a format this program reads");
    Check(run.levelMode.empty() || run.levelMode == "generator" || run.levelMode == "image" || run.levelMode == "placed", "a level mode by name");
    Check(!run.hasDt || (std::isfinite(run.dt) && run.dt > 0.0f && run.dt <= 1.0f), "a frame time above 0 and at most 1 s");
    Check(run.format > 1 || (!run.hasLevel && !run.hasDt && !run.dtVarying && run.levelMode.empty()), "no header fields without a format");
    std::string why;
    host::MatchesRun(run, "generator", 1.0f / 60.0f, why);
    Check(why.find('\n') == std::string::npos && why.size() < 400, "a mismatch is one short line");
    double last = 0.0;
    for (const host::InputEvent& e : script.events()) {
        Check(std::isfinite(e.time) && e.time >= last, "times are finite and never decrease");
        Check(std::isfinite(e.x) && std::isfinite(e.y), "coordinates are finite");
        Check(std::isfinite(e.duration) && e.duration >= 0.0, "a drag lasts a finite time");
        last = e.time;
    }
    engine::Input input;
    int starts = 0;
    script.FeedUntil(last, input, [&](const host::InputEvent& e) { starts += e.kind == host::InputEvent::Kind::Start ? 1 : 0; });
    int startEvents = 0;
    for (const host::InputEvent& e : script.events()) startEvents += e.kind == host::InputEvent::Kind::Start ? 1 : 0;
    Check(starts == startEvents, "every start event reaches its handler once");
    Check(std::isfinite(input.PointerPosition().x) && std::isfinite(input.PointerPosition().y), "the pointer stays finite");
    return 0;
}

}  // namespace fuzz
