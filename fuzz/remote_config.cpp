// The remote configuration text through the cache's parser. Whatever arrives, the kept
// keys and values hold none of the characters the parser strips or splits at, and the
// pairs written back in the delivered form parse to the same pairs.
#include <map>
#include <string>

#include "fuzz/targets.h"
#include "game/flow/RemoteConfig.h"

namespace fuzz {

int RemoteConfig(const uint8_t* data, std::size_t size) {
    const QuietLog quiet;
    using Zentrik::RemoteConfig;
    RemoteConfig::Clear();
    RemoteConfig::Parse(std::string(reinterpret_cast<const char*>(data), size));
    const std::map<std::string, std::string> parsed = RemoteConfig::Configs();
    std::string text = "{";
    for (const auto& [key, value] : parsed) {
        for (const std::string* part : {&key, &value}) {
            Check(part->find_first_of(" \"\n;=") == std::string::npos, "no stripped or separating character is kept");
        }
        if (text.size() > 1) text += ';';
        text += key + "=" + value;
    }
    text += "}";
    RemoteConfig::Clear();
    RemoteConfig::Parse(text);
    Check(RemoteConfig::Configs() == parsed, "the pairs written back parse to the same pairs");
    RemoteConfig::Clear();
    return 0;
}

}  // namespace fuzz
