// Haptics: pulses are recorded until a backend with a vibration motor plays them.
#include "engine/platform/platform.h"

namespace engine::haptics {
namespace {

// Contacts can pulse every frame; a long run keeps only the recent history.
constexpr std::size_t kMaxKept = 4096;

struct State {
    bool initialized = false;
    int lastVibration = 0;
    std::vector<Pulse> recorded;
};

State& state() {
    static State s;
    return s;
}

void Record(Pulse p) {
    auto& r = state().recorded;
    if (r.size() >= kMaxKept) r.erase(r.begin(), r.begin() + kMaxKept / 2);
    r.push_back(p);
}

}  // namespace

void Initialize() { state().initialized = true; }
void Cancel() { Record(Pulse::Cancel); }
void Pop() { Record(Pulse::Pop); }
void Peek() { Record(Pulse::Peek); }
void Nope() { Record(Pulse::Nope); }

void Vibrate(int milliseconds) {
    state().lastVibration = milliseconds < 0 ? 0 : milliseconds;
    Record(Pulse::Vibrate);
}

bool Initialized() { return state().initialized; }
const std::vector<Pulse>& Recorded() { return state().recorded; }
int LastVibrationMilliseconds() { return state().lastVibration; }
void Reset() { state() = State{}; }

}  // namespace engine::haptics
