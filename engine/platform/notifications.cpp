// Local notifications without a phone to show them: the schedule is data, kept on disk.
#include "engine/platform/notifications.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/log/log.h"
#include "engine/platform/machine.h"
#include "engine/platform/records.h"

namespace engine::notifications {
namespace {

namespace records = engine::platform::records;

// The channels exist only in memory, while scheduled and nextId mirror the file and are replaced
// whenever it is read again. Code that needs the schedule goes through Synced(); the channel
// functions, FilePath() and Reset() use state() directly and read no file.
struct State {
    records::StoreFile file{"notifications.txt", "notifications", "Notification schedule"};
    std::vector<Channel> channels;
    std::vector<Scheduled> scheduled;
    int32_t nextId = 1;
};

State& state() {
    static State s;
    return s;
}

// Accepts the text only if the whole of it is a number in [min, max]: for "12x" strtoll stops at
// the x, so *end is not the terminator and the result is false. errno is cleared first because
// strtoll sets it on overflow but does not reset it on success. On failure out keeps its old
// value.
bool ParseInteger(const std::string& text, long long min, long long max, long long& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

// The callback runs only on first use, after Forget() or when the data folder has changed;
// otherwise this costs one path comparison. A missing or damaged file arrives as no rows, which
// leaves an empty schedule and nextId at 1. Rows of neither known shape are skipped.
State& Synced() {
    State& s = state();
    s.file.Sync([&s](const std::vector<records::Row>& rows) {
        s.scheduled.clear();
        s.nextId = 1;
        long long v = 0, fire = 0;
        for (const records::Row& row : rows) {
            if (row.size() == 2 && row[0] == "next" && ParseInteger(row[1], 1, INT32_MAX, v)) {
                s.nextId = static_cast<int32_t>(v);
            } else if (row.size() == 6 && row[0] == "notification" && ParseInteger(row[1], 1, INT32_MAX, v) &&
                       ParseInteger(row[3], LLONG_MIN, LLONG_MAX, fire)) {
                // The row order is id, channel, fire time, title, text, while the struct has the
                // fire time last. The indices here must stay in step with Write().
                s.scheduled.push_back(Scheduled{static_cast<int32_t>(v), row[2], row[4], row[5], fire});
            }
        }
        std::sort(s.scheduled.begin(), s.scheduled.end(), [](const Scheduled& a, const Scheduled& b) { return a.id < b.id; });
        // An identifier is never handed out twice, even after a hand-edited "next".
        for (const Scheduled& n : s.scheduled) s.nextId = std::max(s.nextId, n.id == INT32_MAX ? 1 : n.id + 1);
    });
    return s;
}

// Rewrites the whole file. nextId has its own row because the entries alone cannot restore it:
// when 7 was the highest identifier and is cancelled, only "next 8" keeps a later run from giving
// out 7 again.
void Write(State& s) {
    std::vector<records::Row> rows;
    rows.push_back({"next", std::to_string(s.nextId)});
    for (const Scheduled& n : s.scheduled) {
        rows.push_back({"notification", std::to_string(n.id), n.channel, std::to_string(n.fireTime), n.title, n.text});
    }
    s.file.Write(rows);
}

}  // namespace

// Registering an id again overwrites the channel in place, so pointers from FindChannel() then see
// the new values. Adding a new id may reallocate the vector and leave such pointers dangling.
void RegisterChannel(const Channel& channel) {
    State& s = state();
    for (Channel& c : s.channels) {
        if (c.id == channel.id) {
            c = channel;
            return;
        }
    }
    s.channels.push_back(channel);
}

const Channel* FindChannel(std::string_view id) {
    for (const Channel& c : state().channels) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

int32_t Send(std::string_view channel, std::string_view title, std::string_view text, int64_t fireTime) {
    State& s = Synced();
    if (!FindChannel(channel)) log::Warning("Notification sent on a channel that was not registered: " + std::string(channel));
    // After INT32_MAX the numbers start again at 1: one still scheduled is skipped, so an
    // identifier is never handed out twice.
    const auto inUse = [&s](int32_t id) {
        return std::any_of(s.scheduled.begin(), s.scheduled.end(), [id](const Scheduled& n) { return n.id == id; });
    };
    int32_t id = s.nextId;
    // With n entries at most n identifiers are taken, so n + 1 steps are enough to reach a free
    // one. With nextId 1 and entries 1 and 2, id moves to 3 and nextId becomes 4.
    for (std::size_t tries = 0; inUse(id) && tries <= s.scheduled.size(); ++tries) id = id == INT32_MAX ? 1 : id + 1;
    s.nextId = id == INT32_MAX ? 1 : id + 1;
    s.scheduled.push_back(Scheduled{id, std::string(channel), std::string(title), std::string(text), fireTime});
    Write(s);
    return id;
}

// The status is worked out from the clock at each call and is not stored. A notification due at
// 100 is already Delivered when the clock reads 100, and its entry stays in the schedule until it
// is cancelled.
Status CheckStatus(int32_t id) {
    const State& s = Synced();
    for (const Scheduled& n : s.scheduled) {
        if (n.id == id) return platform::UnixTimeNow() < n.fireTime ? Status::Scheduled : Status::Delivered;
    }
    return Status::Unknown;
}

void Cancel(int32_t id) {
    State& s = Synced();
    const auto before = s.scheduled.size();
    s.scheduled.erase(std::remove_if(s.scheduled.begin(), s.scheduled.end(), [id](const Scheduled& n) { return n.id == id; }),
                      s.scheduled.end());
    // An unknown identifier changes nothing, so the file is not rewritten for it.
    if (s.scheduled.size() != before) Write(s);
}

// The reference is to the live vector: a later Send(), Cancel() or reload changes what it shows
// and invalidates its iterators.
const std::vector<Scheduled>& List() { return Synced().scheduled; }

std::string FilePath() { return state().file.CurrentPath(); }

void Reset() {
    State& s = state();
    s.channels.clear();
    s.scheduled.clear();
    s.nextId = 1;
    // Without this the emptied schedule would pass for the loaded one, and the next Write() would
    // replace the saved entries. The file itself is left as it is.
    s.file.Forget();
}

}  // namespace engine::notifications
