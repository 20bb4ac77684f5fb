// --jobs N: a range of levels shared out to N copies of this program, each playing a
// stretch of it from its own fresh start, their lines printed in level order. A round
// plays the same whatever was played before it in the process, so the rows are those a
// single process prints (the physics tells contacts in creation order, not handle order).
#pragma once

#include "apps/common/ProgramOptions.h"

namespace sim {

// Where the platform can start processes: runs the jobs, prints their rows and a closing
// line, and returns the exit status. False where it cannot (the browser build): the
// caller plays the range itself.
bool PlayInJobs(int argc, char** argv, const host::ProgramOptions& options, int& exitCode);

}  // namespace sim
