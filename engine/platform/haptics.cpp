// Haptics: pulses are recorded, and played where a backend has a vibration motor.
#include "engine/platform/haptics.h"

namespace engine::haptics {
namespace {

// Contacts can pulse every frame; a long run keeps only the recent history.
constexpr std::size_t kMaxKept = 4096;

// Short enough to read as a tick; Nope is a double buzz, as a refusal feels on phones.
constexpr int kPop[] = {15};
constexpr int kPeek[] = {8};
constexpr int kNope[] = {20, 60, 20};
constexpr int kCancel[] = {0};

struct State {
    Player player = nullptr;
    int vibration[1] = {0};
    bool initialized = false;
    int lastVibration = 0;
    std::vector<Pulse> recorded;
};

State& state() {
    static State s;
    return s;
}

template <std::size_t N>
Pattern Of(const int (&ms)[N]) {
    return {ms, static_cast<int>(N)};
}

void Record(Pulse p, Pattern pattern) {
    auto& r = state().recorded;
    if (r.size() >= kMaxKept) r.erase(r.begin(), r.begin() + kMaxKept / 2);
    r.push_back(p);
    if (state().player) state().player(p, pattern);
}

}  // namespace

void SetPlayer(Player player) { state().player = player; }
void Initialize() { state().initialized = true; }
void Cancel() { Record(Pulse::Cancel, Of(kCancel)); }
void Pop() { Record(Pulse::Pop, Of(kPop)); }
void Peek() { Record(Pulse::Peek, Of(kPeek)); }
void Nope() { Record(Pulse::Nope, Of(kNope)); }

void Vibrate(int milliseconds) {
    State& s = state();
    s.lastVibration = milliseconds < 0 ? 0 : milliseconds;
    s.vibration[0] = s.lastVibration;
    Record(Pulse::Vibrate, Of(s.vibration));
}

bool Initialized() { return state().initialized; }
const std::vector<Pulse>& Recorded() { return state().recorded; }
int LastVibrationMilliseconds() { return state().lastVibration; }
void Reset() { state() = State{}; }

}  // namespace engine::haptics
