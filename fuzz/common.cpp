#include <cstdio>
#include <cstdlib>

#include "engine/log/log.h"
#include "fuzz/targets.h"

namespace fuzz {

const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {
        {"level_image", LevelImage}, {"save_record", SaveRecord}, {"level_list", LevelList},
        {"remote_config", RemoteConfig}, {"input_script", InputScript}, {"key_value_store", KeyValueStore},
        {"level_check", LevelCheck},
    };
    return targets;
}

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

QuietLog::QuietLog() {
    engine::log::SetEcho(false);
    engine::log::SetMemoryLimit(64);
    engine::log::Clear();
}

QuietLog::~QuietLog() { engine::log::Clear(); }

}  // namespace fuzz
