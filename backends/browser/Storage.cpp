#include "backends/browser/Storage.h"

#include <emscripten.h>

#include <cstdint>

#include "engine/log/log.h"
#include "engine/platform/platform.h"

// status: 0 loading, 1 ready, 2 unavailable (the folder is then a plain in-memory one).
EM_JS(void, prism_storage_mount, (const char* folder, volatile int* status), {
    var dir = UTF8ToString(folder);
    var done = function(code, error) {
        if (error) console.warn('IndexedDB: ' + error);
        HEAP32[status >> 2] = code;
    };
    try {
        FS.mkdirTree(dir);
        if (typeof indexedDB === 'undefined' || !indexedDB) return done(2, 'not offered by this browser');
        FS.mount(IDBFS, {}, dir);
        FS.syncfs(true, function(error) { done(error ? 2 : 1, error); });
    } catch (e) {
        done(2, e);
    }
});

// busy: 1 while a copy runs; failed is set to 1 when one fails.
EM_JS(void, prism_storage_store, (volatile int* busy, volatile int* failed), {
    HEAP32[busy >> 2] = 1;
    try {
        FS.syncfs(false, function(error) {
            if (error) HEAP32[failed >> 2] = 1;
            HEAP32[busy >> 2] = 0;
        });
    } catch (e) {
        HEAP32[failed >> 2] = 1;
        HEAP32[busy >> 2] = 0;
    }
});

namespace backends::browser {
namespace {

struct State {
    volatile int status = 0;
    volatile int busy = 0;
    volatile int failed = 0;
    bool warned = false;
    uint64_t stored = 0;  // FileChanges() at the start of the last copy
};

State& state() {
    static State s;
    return s;
}

constexpr const char* kNotKept = "Browser storage is not available: progress is kept only until the page closes";

}  // namespace

void MountStorage(const std::string& folder) {
    State& s = state();
    s.status = 0;
    prism_storage_mount(folder.c_str(), &s.status);
}

StorageState Storage() {
    State& s = state();
    if (s.status == 0) return StorageState::Loading;
    if (s.status == 2 || s.failed) {
        if (!s.warned) {
            s.warned = true;
            engine::log::Warning(kNotKept);
        }
        return StorageState::Unavailable;
    }
    return StorageState::Ready;
}

void StorageAfterFrame() {
    State& s = state();
    if (Storage() != StorageState::Ready || s.busy) return;
    const uint64_t changes = engine::platform::FileChanges();
    if (changes == s.stored) return;
    s.stored = changes;
    prism_storage_store(&s.busy, &s.failed);
}

}  // namespace backends::browser
