// How much memory the run needed at most, for the run summary.
#pragma once

namespace sim {

// The process's peak resident size in KiB. In the browser build the wasm heap only ever
// grows, so its current size is its peak. 0 where the platform cannot tell.
long long PeakResidentKiB();

}  // namespace sim
