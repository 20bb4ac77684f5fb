#include "PeakMemory.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#else
#include <sys/resource.h>
#endif

namespace sim {

long long PeakResidentKiB() {
#ifdef __EMSCRIPTEN__
    return static_cast<long long>(emscripten_get_heap_size() / 1024);
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<long long>(usage.ru_maxrss);  // KiB on Linux
#endif
}

}  // namespace sim
