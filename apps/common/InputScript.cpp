#include "apps/common/InputScript.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/log/log.h"
#include "engine/platform/platform.h"

namespace host {
namespace {

// Far longer than any hand-written or recorded script.
constexpr std::size_t kMaxScriptBytes = 16u << 20;
// What a script may hold in memory: far more events than a long recorded session, far less
// than the ~1.7 million a 16 MiB file of short lines would make.
constexpr std::size_t kMaxScriptEvents = 200000;

bool ParseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

// A value kept as a float (a coordinate, a drag's length): finite also as a float, since
// 1e39 would silently become infinite.
bool ParseFloat(const std::string& text, double& out) {
    return ParseNumber(text, out) && std::isfinite(static_cast<float>(out));
}

// "press NAME", "slide NAME VALUE", "type NAME TEXT..." (words after the time).
bool ParseUiAction(const std::vector<std::string>& w, engine::NamedUiAction& out) {
    if (w.size() < 3) return false;
    out.element = w[2];
    if (w[1] == "press") {
        out.kind = engine::NamedUiAction::Kind::Press;
        return w.size() == 3;
    }
    if (w[1] == "slide") {
        double v = 0;
        out.kind = engine::NamedUiAction::Kind::Slide;
        if (w.size() != 4 || !ParseFloat(w[3], v)) return false;
        out.value = static_cast<float>(v);
        return true;
    }
    out.kind = engine::NamedUiAction::Kind::Type;
    out.text.clear();
    for (std::size_t i = 3; i < w.size(); ++i) out.text += (i > 3 ? " " : "") + w[i];
    return true;
}

}  // namespace

bool InputScript::Parse(const std::string& text, std::string& error) {
    events_.clear();
    next_ = 0;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    double last = 0.0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        const std::string where = "input script line " + std::to_string(number) + ": ";
        InputEvent e;
        if (!ParseNumber(w[0], e.time) || e.time < 0.0) {
            error = where + "expected a time in seconds, got '" + engine::log::Excerpt(w[0]) + "'";
            return false;
        }
        if (e.time < last) {
            error = where + "times must not decrease";
            return false;
        }
        last = e.time;
        if (w.size() < 2) {
            error = where + "missing event (down, move, up, drag, key, press, slide or type)";
            return false;
        }
        const std::string& kind = w[1];
        if (kind == "down" || kind == "move" || kind == "up") {
            double x = 0, y = 0;
            if (w.size() != 4 || !ParseFloat(w[2], x) || !ParseFloat(w[3], y)) {
                error = where + "expected '" + kind + " <x> <y>'";
                return false;
            }
            e.kind = kind == "down" ? InputEvent::Kind::Down : kind == "move" ? InputEvent::Kind::Move : InputEvent::Kind::Up;
            e.x = static_cast<float>(x);
            e.y = static_cast<float>(y);
        } else if (kind == "drag") {
            double dx = 0, dy = 0, d = 0;
            if (w.size() != 5 || !ParseFloat(w[2], dx) || !ParseFloat(w[3], dy) || !ParseFloat(w[4], d) || d < 0.0) {
                error = where + "expected 'drag <dx> <dy> <seconds>' with seconds >= 0";
                return false;
            }
            e.kind = InputEvent::Kind::Drag;
            e.x = static_cast<float>(dx);
            e.y = static_cast<float>(dy);
            e.duration = static_cast<float>(d);
        } else if (kind == "key") {
            if (w.size() != 3 || (w[2] != "R" && w[2] != "S")) {
                error = where + "expected 'key R' or 'key S'";
                return false;
            }
            e.kind = InputEvent::Kind::Key;
            e.key = w[2] == "R" ? engine::Key::R : engine::Key::S;
        } else if (kind == "press" || kind == "slide" || kind == "type") {
            if (!ParseUiAction(w, e.ui)) {
                error = where + "expected 'press <element>', 'slide <element> <value>' or 'type <element> <text>'";
                return false;
            }
            e.kind = InputEvent::Kind::Ui;
        } else {
            error = where + "unknown event '" + engine::log::Excerpt(kind) + "' (down, move, up, drag, key, press, slide or type)";
            return false;
        }
        if (events_.size() == kMaxScriptEvents) {
            events_.clear();
            error = where + "more than " + std::to_string(kMaxScriptEvents) + " events in one script";
            return false;
        }
        events_.push_back(e);
    }
    return true;
}

bool InputScript::Load(const std::string& path, std::string& error) {
    namespace platform = engine::platform;
    std::string text;
    // A folder or a device is not a script, and a huge file is refused before it is read.
    const platform::ReadStatus read =
        platform::FileExists(path) ? platform::ReadTextFileAtMost(path, kMaxScriptBytes, text) : platform::ReadStatus::Failed;
    if (read == platform::ReadStatus::TooLarge) {
        error = "input script '" + path + "' is too large (over 16 MiB)";
        return false;
    }
    if (read != platform::ReadStatus::Ok) {
        error = "cannot read input script '" + path + "'" + (platform::DirectoryExists(path) ? " (it is a folder)" : "");
        return false;
    }
    return Parse(text, error);
}

void InputScript::FeedUntil(double time, engine::Input& input) {
    auto dragTo = [&](double now) {
        const double span = dragEnd_ - dragStart_;
        const float f = span > 0.0 ? static_cast<float>(std::min(1.0, (now - dragStart_) / span)) : 1.0f;
        input.PointerMove(dragFrom_ + dragBy_ * f);
        if (f >= 1.0f) dragging_ = false;
    };
    while (next_ < events_.size() && events_[next_].time <= time + 1e-9) {
        const InputEvent& e = events_[next_++];
        // A pointer event ends the drag under way, once the pointer is where the drag was
        // due to be by then; a key leaves it going.
        if (dragging_) {
            dragTo(e.time);
            if (e.kind != InputEvent::Kind::Key && e.kind != InputEvent::Kind::Ui) dragging_ = false;
        }
        switch (e.kind) {
            case InputEvent::Kind::Drag:
                dragging_ = true;
                dragFrom_ = input.PointerPosition();
                dragBy_ = {e.x, e.y};
                dragStart_ = e.time;
                dragEnd_ = e.time + e.duration;
                break;
            case InputEvent::Kind::Down: input.PointerDown({e.x, e.y}); break;
            case InputEvent::Kind::Move: input.PointerMove({e.x, e.y}); break;
            case InputEvent::Kind::Up: input.PointerUp({e.x, e.y}); break;
            case InputEvent::Kind::Key: input.PressKey(e.key); break;
            case InputEvent::Kind::Ui: input.QueueUiAction(e.ui); break;
        }
    }
    if (dragging_) dragTo(time);
}

}  // namespace host
