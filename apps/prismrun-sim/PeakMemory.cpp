#include "PeakMemory.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#elif defined(__linux__)
#include <cstdio>
#include <cstring>
#else
#include <sys/resource.h>
#endif

namespace sim {

long long PeakResidentKiB() {
#ifdef __EMSCRIPTEN__
    return static_cast<long long>(emscripten_get_heap_size() / 1024);
#elif defined(__linux__)
    // VmHWM is this process's own high-water mark. getrusage's ru_maxrss is not: it
    // survives exec, so a run started by a bigger parent would report the parent's peak.
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    long long kib = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            if (std::sscanf(line + 6, "%lld", &kib) != 1) kib = 0;
            break;
        }
    }
    std::fclose(status);
    return kib;
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<long long>(usage.ru_maxrss);
#endif
}

}  // namespace sim
