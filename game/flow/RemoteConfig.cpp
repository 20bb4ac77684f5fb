/*
 * Turns delivered texts such as {a=1;b=2} into entries of one map shared by the whole process.
 * Init keeps the callback and subscribes to the service's updates; each update parses the current
 * content and then runs the callback, so it can run more than once. Parsing adds or overwrites
 * pairs, and a key absent from a newer text keeps its old value until Clear.
 */
#include "game/flow/RemoteConfig.h"

#include <algorithm>
#include <vector>

#include "engine/log/log.h"
#include "engine/platform/platform.h"

namespace Zentrik {
namespace {

// Keeps empty parts: "a=" split at '=' gives "a" and "", and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

void RemoveAll(std::string& text, char c) { text.erase(std::remove(text.begin(), text.end(), c), text.end()); }

}  // namespace

std::map<std::string, std::string>& RemoteConfig::_configs() {
    static std::map<std::string, std::string> configs;
    return configs;
}

void RemoteConfig::Init(callbackAction onComplete) {
    OnInitialize = std::move(onComplete);
    // One subscription at a time: a second boot must not parse every update twice.
    auto& updated = engine::analytics::RemoteConfigUpdated();
    if (subscription_ != 0) updated.Remove(subscription_);
    subscription_ = updated.Add([] { RemoteConfigsUpdated(); });
}

bool RemoteConfig::TryGet(const std::string& key, std::string& value) {
    const auto it = _configs().find(key);
    if (it == _configs().end()) return false;
    value = it->second;
    return true;
}

void RemoteConfig::RemoteConfigsUpdated() {
    Parse(engine::analytics::RemoteConfigContent());
    if (OnInitialize) OnInitialize();
}

void RemoteConfig::Parse(const std::string& content) {
    std::string c = content;
    if (c.size() >= 3) {
        // Drops the outer two characters, whatever they are.
        c = c.substr(1, c.size() - 2);
        RemoveAll(c, '\n');
        // Spaces inside values go too: "top score" is kept as topscore.
        RemoveAll(c, ' ');
        RemoveAll(c, '"');
        // A configuration of a million empty items must not give a million log lines.
        constexpr std::size_t kLoggedItems = 100;
        const std::vector<std::string> items = Split(c, ';');
        std::size_t seen = 0;
        for (const std::string& item : items) {
            if (seen < kLoggedItems) engine::log::Info("KEYVALUE: " + item);
            // True just once, at item 101; with 250 items the line reports 150.
            if (++seen == kLoggedItems + 1) {
                engine::log::Info("KEYVALUE: " + std::to_string(items.size() - kLoggedItems) + " more items are not logged");
            }
            const std::vector<std::string> pair = Split(item, '=');
            // An item without '=' or with two of them is skipped, and the later of two equal keys
            // wins.
            if (pair.size() == 2) _configs()[pair[0]] = pair[1];
        }
    }
    engine::log::Info("Remote config initialised: " + std::to_string(_configs().size()));
}

}  // namespace Zentrik
