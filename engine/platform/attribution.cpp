// The marketing-attribution client. The key is checked for form and then forgotten:
// it is a credential of the service and has no business in logs or memory dumps.
#include "engine/platform/attribution.h"

#include "engine/log/log.h"
#include "engine/platform/machine.h"

namespace engine::attribution {
namespace {

struct State {
    int obtainCount = 0;
    bool obtained = false;
    bool optedIn = false;
    bool connected = false;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void Obtain(std::string_view apiKey) {
    State& s = state();
    ++s.obtainCount;
    if (apiKey.empty()) {
        engine::log::Warning("Attribution API key is missing");
        s.obtained = false;
        return;
    }
    if (!platform::IsWellFormedAttributionKey(apiKey)) {
        engine::log::Warning("Attribution API key is not 32 upper-case letters and digits");
        s.obtained = false;
        return;
    }
    s.obtained = true;
}

void OptIn() { state().optedIn = true; }

void Connect() {
    State& s = state();
    if (!s.obtained) {
        engine::log::Warning("Attribution not connected: no client");
        return;
    }
    s.connected = true;
    engine::log::Info("Attribution connected");
}

bool Connected() { return state().connected; }
bool OptedIn() { return state().optedIn; }
int ObtainCount() { return state().obtainCount; }
void Reset() { state() = State{}; }

}  // namespace engine::attribution
