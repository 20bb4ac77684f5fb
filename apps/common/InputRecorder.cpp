#include "apps/common/InputRecorder.h"

#include <cstdio>

#include "engine/platform/platform.h"

namespace host {

void InputRecorder::Record(InputEvent::Kind kind, glm::vec2 p, double frameStart, float dt, engine::Key key) {
    InputEvent e;
    e.kind = kind;
    // The middle of the frame: a replay feeds every event due by the frame's end, and
    // none of a later frame.
    e.time = frameStart + 0.5 * static_cast<double>(dt);
    e.x = p.x;
    e.y = p.y;
    e.key = key;
    events_.push_back(e);
}

std::string InputRecorder::Text() const {
    std::string out = "# recorded input: <seconds> down|move|up <x> <y>, <seconds> key R|S\n";
    char line[128];
    for (const InputEvent& e : events_) {
        switch (e.kind) {
            case InputEvent::Kind::Down:
            case InputEvent::Kind::Move:
            case InputEvent::Kind::Up: {
                const char* word = e.kind == InputEvent::Kind::Down ? "down" : e.kind == InputEvent::Kind::Move ? "move" : "up";
                std::snprintf(line, sizeof line, "%.9f %s %.9g %.9g\n", e.time, word, static_cast<double>(e.x), static_cast<double>(e.y));
                break;
            }
            case InputEvent::Kind::Key:
                std::snprintf(line, sizeof line, "%.9f key %s\n", e.time, e.key == engine::Key::R ? "R" : "S");
                break;
            case InputEvent::Kind::Drag:
                continue;  // never recorded: a drag is replayed as the moves it made
            case InputEvent::Kind::Ui:
                continue;  // only the pointer is recorded, never taps by element name
        }
        out += line;
    }
    return out;
}

bool InputRecorder::Save(const std::string& path, std::string& error) const {
    const std::string text = Text();
    // A device or a link named as the output (/dev/stdout) is written in place, not replaced.
    std::string why;
    if (!engine::platform::WriteOutputFile(path, text.data(), text.size(), &why)) {
        error = "cannot write the recording '" + path + "' (" + why + ")";
        return false;
    }
    return true;
}

}  // namespace host
