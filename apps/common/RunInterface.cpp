/*
 * Presses interface elements by name, at most one per call, and turns the notification list into
 * JSON. A press waits in the engine's input until the interface takes it, so Feed is called after
 * each frame until done() is true. The JSON part keeps no state and asks for each status as it
 * writes.
 */
#include "apps/common/RunInterface.h"

#include "engine/json/json.h"
#include "engine/platform/platform.h"
#include "engine/ui/ui.h"

namespace host {
namespace {

const char* StatusName(engine::notifications::Status s) {
    switch (s) {
        case engine::notifications::Status::Unavailable: return "unavailable";
        case engine::notifications::Status::Unknown: return "unknown";
        case engine::notifications::Status::Scheduled: return "scheduled";
        case engine::notifications::Status::Delivered: return "delivered";
    }
    return "unknown";
}

}  // namespace

const std::string* PressQueue::Feed(engine::Engine& engine) {
    // A press still queued holds back the next, which keeps the names in order.
    if (done() || !engine.input().uiActions().empty()) return nullptr;
    if (!engine::ui::FindElement(engine, names_[next_])) return nullptr;
    engine.input().QueueUiAction({engine::NamedUiAction::Kind::Press, names_[next_], 0.0f, {}});
    // Points into names_, so a later Add can leave it dangling.
    return &names_[next_++];
}

std::string NotificationsJson() {
    engine::json::Writer w;
    w.BeginArray();
    for (const auto& n : engine::notifications::List()) {
        w.BeginObject();
        w.Key("id").Int(n.id);
        w.Key("title").String(n.title);
        w.Key("text").String(n.text);
        w.Key("fireTime").String(engine::platform::FormatLocalTime(n.fireTime));
        w.Key("status").String(StatusName(engine::notifications::CheckStatus(n.id)));
        w.EndObject();
    }
    w.EndArray();
    return w.str();
}

}  // namespace host
