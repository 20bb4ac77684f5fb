// Records pointer and key events with their game times and writes them as an input
// script (see InputScript.h), so a run can be replayed exactly: positions are written
// with enough digits to come back as the same floats, and each event's time falls inside
// the frame that used it.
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
    std::string Text() const;
    // Written atomically (a device or a pipe in place); false with a message.
    bool Save(const std::string& path, std::string& error) const;
    const std::vector<InputEvent>& events() const { return events_; }

private:
    std::vector<InputEvent> events_;
};

}  // namespace host
