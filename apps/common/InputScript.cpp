/*
 * Reads an input script, checks that a recording fits the run, and feeds its events to the
 * engine's input as game time passes. Load hands the text to Parse, which turns header lines into
 * `recorded_` and the others into `events_`, kept in time order. MatchesRun and MatchesLevel
 * compare that header with the run, apart from each other because the level is known later than
 * the mode and frame time. FeedUntil then walks the events once with `next_`, and spreads a drag
 * over as many calls as it lasts. A start event is not carried out here but left to the caller's
 * callback.
 */
#include "apps/common/InputScript.h"

#include <algorithm>
#include <climits>
#include <cstdio>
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

// The whole word must be a number: "1.5x" fails, and so do "nan", "inf" and "1e999", which
// overflows to infinity. `out` may be written even when the result is false.
bool ParseNumber(const std::string& text, double& out) {
    // Needed because strtod reads nothing from an empty text and stops at its end, which the test
    // below would accept as 0.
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
    // The text was split into words, so it is joined again with single spaces: "a  b" comes back
    // as "a b". With no words after the name the text is empty, which is accepted.
    for (std::size_t i = 3; i < w.size(); ++i) out.text += (i > 3 ? " " : "") + w[i];
    return true;
}

bool IsHeaderWord(const std::string& word) { return word == "format" || word == "level" || word == "level-mode" || word == "dt"; }

// Short for reading, or exact: the fewest digits that come back as the same float.
std::string FrameTimeText(float dt, bool exact = false) {
    char text[32];
    // Nine digits are enough for any float, so the exact form succeeds by the last turn; the short
    // form stops at six. For 1/60 the six digits 0.0166667 read back as another float, while the
    // eight of 0.016666668 give the same one.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(dt));
        if (!exact || std::strtof(text, nullptr) == dt) break;
    }
    return text;
}

}  // namespace

// Only what the header names is compared, so a script written by hand without one fits any run. A
// recording with a varying frame time leaves `hasDt` false and is not held to a frame time either.
bool MatchesRun(const RecordedRun& recorded, const std::string& levelMode, float dt, std::string& why) {
    if (!recorded.levelMode.empty() && recorded.levelMode != levelMode) {
        why = "the recording was made with --level-mode " + recorded.levelMode + ", this run builds with " + levelMode;
        return false;
    }
    // Exact comparison is intended: the recorder writes nine digits, so the same frame time reads
    // back as the same float. A run without a fixed frame time has `dt` 0 and differs from every
    // recorded one, which is above 0. The message gives the short form for reading and the exact
    // one to pass to --dt.
    if (recorded.hasDt && recorded.dt != dt) {
        why = "the recording was made at a frame time of " + FrameTimeText(recorded.dt) + " s, this run's is " +
              (dt > 0.0f ? FrameTimeText(dt) + " s" : std::string("the window's own pace")) + " (give --dt " + FrameTimeText(recorded.dt, true) + ")";
        return false;
    }
    return true;
}

bool MatchesLevel(const RecordedRun& recorded, int level, std::string& why) {
    if (!recorded.hasLevel || recorded.level == level) return true;
    why = "the recording is of level " + std::to_string(recorded.level) + ", this run plays level " + std::to_string(level) +
          " (give --level " + std::to_string(recorded.level) + ")";
    return false;
}

// True means that the line was a header line, not that it was good: the caller must look at
// `error` as well. False leaves the line to be read as an event.
bool InputScript::ParseHeader(const std::vector<std::string>& w, const std::string& where, std::string& error) {
    const std::string& key = w[0];
    if (!IsHeaderWord(key)) return false;
    if (!events_.empty()) {
        error = where + "'" + key + "' belongs before the first event";
        return true;
    }
    // Format 1 stands for a script without a format line. Versions below 2 are refused further
    // down, so it cannot be given and can serve as the mark for "not seen". A fixed and a varying
    // `dt` count as the same key.
    const bool seen = key == "format" ? recorded_.format != 1 : key == "level" ? recorded_.hasLevel
                      : key == "level-mode"                    ? !recorded_.levelMode.empty()
                                                               : recorded_.hasDt || recorded_.dtVarying;
    if (seen) {
        error = where + "'" + key + "' given twice";
        return true;
    }
    // With the check above, this makes "format" the first header line; a script with no header
    // lines at all is still accepted.
    if (key != "format" && recorded_.format == 1) {
        error = where + "a recording's first line is 'format <version>'";
        return true;
    }
    double v = 0.0;
    if (w.size() != 2) {
        error = where + "expected '" + key + "' and one value";
    } else if (key == "format") {
        if (!ParseNumber(w[1], v) || v != std::floor(v) || v < 2.0) {
            // The version is compared as a double before the cast, so a huge number is refused as
            // too new instead of overflowing an int.
            error = where + "expected 'format <version>' with a whole version of 2 or more";
        } else if (v > RecordedRun::kFormat) {
            error = where + "format " + engine::log::Excerpt(w[1]) + " is newer than this program reads (" + std::to_string(RecordedRun::kFormat) + ")";
        } else {
            recorded_.format = static_cast<int>(v);
        }
    } else if (key == "level") {
        // The range is checked first because casting a double outside int's range is undefined.
        // Any spelling of a whole number passes, so "1e3" is level 1000.
        if (!ParseNumber(w[1], v) || v != std::floor(v) || v < INT_MIN || v > INT_MAX) {
            error = where + "expected 'level <whole number>'";
        } else {
            recorded_.hasLevel = true;
            recorded_.level = static_cast<int>(v);
        }
    } else if (key == "level-mode") {
        if (w[1] != "generator" && w[1] != "image" && w[1] != "placed") {
            error = where + "expected 'level-mode generator', 'image' or 'placed'";
        } else {
            recorded_.levelMode = w[1];
        }
    } else if (w[1] == "varying") {
        recorded_.dtVarying = true;
    } else if (!ParseFloat(w[1], v) || v <= 0.0 || v > 1.0) {
        error = where + "expected 'dt <seconds>' above 0 and at most 1, or 'dt varying'";
    } else {
        recorded_.hasDt = true;
        recorded_.dt = static_cast<float>(v);
    }
    return true;
}

// Starts from nothing, so a script object can be loaded again. After false, events from the lines
// above the bad one may still be held, and the caller must not feed them.
bool InputScript::Parse(const std::string& text, std::string& error) {
    events_.clear();
    recorded_ = RecordedRun{};
    next_ = 0;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    double last = 0.0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w;
        // Splitting at white space also drops the carriage return of a Windows line ending.
        for (std::string word; words >> word;) w.push_back(word);
        // A '#' starts a comment only at the first word; later in a line it is part of the event.
        if (w.empty() || w[0][0] == '#') continue;
        const std::string where = "input script line " + std::to_string(number) + ": ";
        std::string headerError;
        if (ParseHeader(w, where, headerError)) {
            if (headerError.empty()) continue;
            error = headerError;
            return false;
        }
        InputEvent e;
        if (!ParseNumber(w[0], e.time) || e.time < 0.0) {
            error = where + "expected a time in seconds, got '" + engine::log::Excerpt(w[0]) + "'";
            return false;
        }
        // FeedUntil stops at the first event not yet due, so the order must hold. Equal times are
        // allowed and keep the order of their lines: the recorder gives every event of one frame
        // the same time.
        if (e.time < last) {
            error = where + "times must not decrease";
            return false;
        }
        last = e.time;
        if (w.size() < 2) {
            error = where + "missing event (down, move, up, drag, key, press, slide, type or start)";
            return false;
        }
        const std::string& kind = w[1];
        if (kind == "down" || kind == "move" || kind == "up") {
            double x = 0, y = 0;
            // The count includes the time and the event's word, so 4 words leave exactly two
            // coordinates.
            if (w.size() != 4 || !ParseFloat(w[2], x) || !ParseFloat(w[3], y)) {
                error = where + "expected '" + kind + " <x> <y>'";
                return false;
            }
            e.kind = kind == "down" ? InputEvent::Kind::Down : kind == "move" ? InputEvent::Kind::Move : InputEvent::Kind::Up;
            e.x = static_cast<float>(x);
            e.y = static_cast<float>(y);
        } else if (kind == "drag") {
            double dx = 0, dy = 0, d = 0;
            // A length of 0 is allowed and moves the pointer the whole way at once.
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
        } else if (kind == "start") {
            if (w.size() != 2) {
                error = where + "expected 'start' alone";
                return false;
            }
            e.kind = InputEvent::Kind::Start;
        } else if (kind == "press" || kind == "slide" || kind == "type") {
            if (!ParseUiAction(w, e.ui)) {
                error = where + "expected 'press <element>', 'slide <element> <value>' or 'type <element> <text>'";
                return false;
            }
            e.kind = InputEvent::Kind::Ui;
        } else {
            error = where + "unknown event '" + engine::log::Excerpt(kind) + "' (down, move, up, drag, key, press, slide, type or start)";
            return false;
        }
        // Checked before adding, so a script of exactly 200000 events passes and one more is
        // refused. Header and comment lines do not count.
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

// `time` is the end of the frame about to run and should not go back between calls, since an event
// once fed is not fed again.
void InputScript::FeedUntil(double time, engine::Input& input, const std::function<void(const InputEvent&)>& fed) {
    auto dragTo = [&](double now) {
        const double span = dragEnd_ - dragStart_;
        // The share of the drag done by `now`, held at 1 past its end; a drag of no length is done
        // at once, which also avoids dividing by zero. A drag of (100, 0) over 0.5 s begun at 1.0
        // from (10, 20) is at (60, 20) at 1.25.
        const float f = span > 0.0 ? static_cast<float>(std::min(1.0, (now - dragStart_) / span)) : 1.0f;
        const glm::vec2 to = dragFrom_ + dragBy_ * f;
        input.PointerMove(to);
        // The callback is given the move actually made, so a recording holds plain moves and its
        // replay does not depend on how the drag was computed.
        if (fed) {
            InputEvent move;
            move.time = now;
            move.kind = InputEvent::Kind::Move;
            move.x = to.x;
            move.y = to.y;
            fed(move);
        }
        if (f >= 1.0f) dragging_ = false;
    };
    // The small margin absorbs rounding in summed frame times: ten steps of 0.1 add up to slightly
    // less than 1.0, and an event at 1.0 would otherwise slip into the next frame.
    while (next_ < events_.size() && events_[next_].time <= time + 1e-9) {
        const InputEvent& e = events_[next_++];
        // A pointer event ends the drag under way, once the pointer is where the drag was
        // due to be by then; a key leaves it going.
        if (dragging_) {
            dragTo(e.time);
            if (e.kind != InputEvent::Kind::Key && e.kind != InputEvent::Kind::Ui && e.kind != InputEvent::Kind::Start) dragging_ = false;
        }
        switch (e.kind) {
            case InputEvent::Kind::Drag:
                dragging_ = true;
                // Read when the drag is fed, so it starts from wherever earlier events left the
                // pointer. Of two drags that overlap, the second begins where the first had got
                // to.
                dragFrom_ = input.PointerPosition();
                dragBy_ = {e.x, e.y};
                dragStart_ = e.time;
                dragEnd_ = e.time + e.duration;
                continue;  // `fed` sees its moves
            case InputEvent::Kind::Down: input.PointerDown({e.x, e.y}); break;
            case InputEvent::Kind::Move: input.PointerMove({e.x, e.y}); break;
            case InputEvent::Kind::Up: input.PointerUp({e.x, e.y}); break;
            case InputEvent::Kind::Key: input.PressKey(e.key); break;
            case InputEvent::Kind::Ui: input.QueueUiAction(e.ui); break;
            // The input has no start button, so without a callback this event has no effect.
            case InputEvent::Kind::Start: break;
        }
        if (fed) fed(e);
    }
    // One move a call brings a running drag to the frame's end. A drag that both began and ended
    // within the frame is completed here too, as its share is then 1.
    if (dragging_) dragTo(time);
}

}  // namespace host
