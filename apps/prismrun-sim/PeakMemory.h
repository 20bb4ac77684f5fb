// How much memory the run needed at most, for the run summary.
#pragma once

namespace sim {

// This process's own peak resident size in KiB (never a parent's from before an exec).
// In the browser build the wasm heap only ever grows, so its current size is its peak.
// 0 where the platform cannot tell.
long long PeakResidentKiB();

}  // namespace sim
