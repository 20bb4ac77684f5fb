// A process-wide cache of the key/value texts the analytics service delivers as remote
// configuration. Nothing reads the values yet; they are parsed and kept.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace Zentrik {

class RemoteConfig {
public:
    using callbackAction = std::function<void()>;

    static void Init(callbackAction onComplete);

    // Read access for tools and tests.
    static const std::map<std::string, std::string>& Configs() { return _configs(); }
    static bool TryGet(const std::string& key, std::string& value);
    // The update handler; public so the parser can be fed directly.
    static void RemoteConfigsUpdated();
    // Parses one delivered text into the cache (the body of the update handler).
    static void Parse(const std::string& content);
    // Forgets every pair, as in a new process (tests and tools).
    static void Clear() { _configs().clear(); }

private:
    static std::map<std::string, std::string>& _configs();
    static inline callbackAction OnInitialize;
    static inline int subscription_ = 0;
};

}  // namespace Zentrik
