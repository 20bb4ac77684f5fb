// The libFuzzer entry point of one target, chosen at build time (PRISM_FUZZ_BODY).
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) { return PRISM_FUZZ_BODY(data, size); }
