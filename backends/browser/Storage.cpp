#include "backends/browser/Storage.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/log/log.h"
#include "engine/platform/platform.h"

// The IndexedDB side lives in storage.js (linked into the page before the program).
// status: 0 loading, 1 ready, 2 unavailable, 3 read but written by another tab.
EM_JS(void, prism_storage_mount, (const char* folder, volatile int* status), {
    PrismStorage.mount(UTF8ToString(folder), function(code) { HEAP32[status >> 2] = code; });
});

// busy: 1 while a copy runs; failed: 0 when it completed, 1 when it did not.
EM_JS(void, prism_storage_store, (volatile int* busy, volatile int* failed), {
    HEAP32[busy >> 2] = 1;
    PrismStorage.store(function(error) {
        if (error) console.warn('IndexedDB: the copy failed: ' + error);
        HEAP32[failed >> 2] = error ? 1 : 0;
        HEAP32[busy >> 2] = 0;
    });
});

EM_JS(void, prism_storage_notice, (const char* text), { PrismStorage.notice(UTF8ToString(text)); });

namespace backends::browser {
namespace {

struct State {
    volatile int status = 0;
    volatile int busy = 0;
    volatile int failed = 0;
    bool warned = false;
    uint64_t stored = 0;     // FileChanges() at the start of the last copy
    bool copying = false;    // a copy was started and its answer not yet taken
    int failures = 0;        // copies failed in a row
    bool retryDue = false;   // the last copy failed: what it carried is still to be stored
    double retryAtMs = 0.0;
    bool failingShown = false;
};

State& state() {
    static State s;
    return s;
}

constexpr const char* kNotKept = "Browser storage is not available: progress is kept only until the page closes";
constexpr const char* kOtherTab = "The game is open in another tab: progress made here is not kept";
constexpr const char* kFailing = "Progress cannot be stored in this browser (is its storage full?): it is kept only until the page closes";
// Failed copies in a row before the player is told; each is retried, later each time.
constexpr int kFailuresBeforeNotice = 3;
constexpr double kMaxRetryMs = 30000.0;

void TakeAnswer(State& s) {
    if (!s.copying || s.busy) return;
    s.copying = false;
    if (!s.failed) {
        s.failures = 0;
        s.retryDue = false;
        if (s.failingShown) {
            s.failingShown = false;
            prism_storage_notice("");
            engine::log::Info("Browser storage is writable again");
        }
        return;
    }
    ++s.failures;
    s.retryDue = true;
    s.retryAtMs = emscripten_get_now() + std::min(kMaxRetryMs, 500.0 * (1 << std::min(s.failures, 8)));
    if (s.failures == kFailuresBeforeNotice) {
        s.failingShown = true;
        engine::log::Warning(kFailing);
        prism_storage_notice(kFailing);
    }
}

}  // namespace

void MountStorage(const std::string& folder) {
    State& s = state();
    s.status = 0;
    prism_storage_mount(folder.c_str(), &s.status);
}

StorageState Storage() {
    State& s = state();
    if (s.status == 0) return StorageState::Loading;
    if (s.status == 2 || s.status == 3) {
        if (!s.warned) {
            s.warned = true;
            const char* text = s.status == 2 ? kNotKept : kOtherTab;
            engine::log::Warning(text);
            prism_storage_notice(text);
        }
        return s.status == 2 ? StorageState::Unavailable : StorageState::OtherTab;
    }
    return s.failingShown ? StorageState::Failing : StorageState::Ready;
}

const char* StorageStateName(StorageState state) {
    switch (state) {
        case StorageState::Loading: return "loading";
        case StorageState::Ready: return "kept";
        case StorageState::Failing: return "failing";
        case StorageState::OtherTab: return "another-tab";
        case StorageState::Unavailable: break;
    }
    return "memory";
}

void StorageAfterFrame() {
    State& s = state();
    TakeAnswer(s);
    const StorageState now = Storage();
    if ((now != StorageState::Ready && now != StorageState::Failing) || s.busy) return;
    const uint64_t changes = engine::platform::FileChanges();
    const bool retry = s.retryDue && emscripten_get_now() >= s.retryAtMs;
    if (changes == s.stored && !retry) return;
    // A failed copy is not lost: the next one (retry or a new change) carries everything
    // not yet stored, since the store compares each file with what it holds.
    if (s.retryDue && !retry) return;
    s.stored = changes;
    s.copying = true;
    prism_storage_store(&s.busy, &s.failed);
}

}  // namespace backends::browser
