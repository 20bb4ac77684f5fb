#include "apps/common/InputRecorder.h"

#include <cstdio>

#include "engine/platform/platform.h"

namespace host {
namespace {

std::string FormatTime(double t) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9f", t);
    return text;
}

}  // namespace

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

void InputRecorder::RecordEvent(InputEvent e, double frameStart, float dt) {
    if (e.kind == InputEvent::Kind::Drag) return;  // its moves come one by one
    e.time = frameStart + 0.5 * static_cast<double>(dt);
    events_.push_back(std::move(e));
}

void InputRecorder::RecordPress(const std::string& element, double frameStart, float dt) {
    Record(InputEvent::Kind::Ui, {0.0f, 0.0f}, frameStart, dt);
    events_.back().ui = {engine::NamedUiAction::Kind::Press, element, 0.0f, {}};
}

std::string InputRecorder::Text() const {
    std::string out = "# recorded input: <seconds> down|move|up <x> <y>, key R|S, press NAME, start; replay with --input\n";
    char line[160];
    std::snprintf(line, sizeof line, "format %d\n", RecordedRun::kFormat);
    out += line;
    if (run_.hasLevel) out += "level " + std::to_string(run_.level) + "\n";
    if (!run_.levelMode.empty()) out += "level-mode " + run_.levelMode + "\n";
    if (run_.dtVarying) {
        out += "dt varying\n";
    } else if (run_.hasDt) {
        std::snprintf(line, sizeof line, "dt %.9g\n", static_cast<double>(run_.dt));
        out += line;
    }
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
                // Element names have no spaces; a typed text is the rest of its line.
                if (e.ui.kind == engine::NamedUiAction::Kind::Press) {
                    out += FormatTime(e.time) + " press " + e.ui.element + "\n";
                } else if (e.ui.kind == engine::NamedUiAction::Kind::Slide) {
                    std::snprintf(line, sizeof line, " %.9g\n", static_cast<double>(e.ui.value));
                    out += FormatTime(e.time) + " slide " + e.ui.element + line;
                } else {
                    out += FormatTime(e.time) + " type " + e.ui.element + " " + e.ui.text + "\n";
                }
                continue;
            case InputEvent::Kind::Start:
                std::snprintf(line, sizeof line, "%.9f start\n", e.time);
                break;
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
