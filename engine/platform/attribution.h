// engine/platform/attribution.h — the marketing-attribution client, a local stand-in that
// records what was asked and contacts nothing. A missing or malformed key (see
// platform::IsWellFormedAttributionKey) leaves no client, with a warning; Connect without
// a client warns and stays unconnected.
#pragma once

#include <string_view>

namespace engine::attribution {

// Obtains the client for a key (checked for form; the key itself is never logged or kept).
void Obtain(std::string_view apiKey);
void OptIn();
// Connects an obtained client; logs "Attribution connected".
void Connect();
bool Connected();
bool OptedIn();
int ObtainCount();
void Reset();

}  // namespace engine::attribution
