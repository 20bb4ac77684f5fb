// Records what a run's input did with its game times (pointer and keys, the start press,
// the presses by name, an input script's events) and writes it as an input script (see
// InputScript.h), so the run replays exactly from the script alone: positions are written
// with enough digits to come back as the same floats, each event's time falls inside the
// frame that used it, and the header names the level, level mode and frame time the
// replay must match.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "apps/common/InputScript.h"

namespace host {

class InputRecorder {
public:
    // frameStart: the game time when the frame that will see the event begins; dt its length.
    void Record(InputEvent::Kind kind, glm::vec2 p, double frameStart, float dt, engine::Key key = engine::Key::R);
    // A tap on an interface element by name, queued for the frame that starts at frameStart.
    void RecordPress(const std::string& element, double frameStart, float dt);
    // The start button pressed at once, before the frame that starts at frameStart.
    void RecordStart(double frameStart, float dt) { Record(InputEvent::Kind::Start, {0.0f, 0.0f}, frameStart, dt); }
    // An event of an input script as it went in (a drag as its moves), for that frame.
    void RecordEvent(InputEvent e, double frameStart, float dt);
    // What the header names (format is always this program's).
    void SetRun(const RecordedRun& run) { run_ = run; }
    std::string Text() const;
    // Written atomically (a device or a pipe in place); false with a message.
    bool Save(const std::string& path, std::string& error) const;
    const std::vector<InputEvent>& events() const { return events_; }

private:
    std::vector<InputEvent> events_;
    RecordedRun run_;
};

}  // namespace host
