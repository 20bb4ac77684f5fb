// prismrun-sim --check-level: for each picture one JSON line with what its pixels say
// (decode errors, picture and design warnings with their places) and the autopilot's run
// of it, and with --map a picture of the level. Exit status 0 when every picture can be
// finished, 1 when one cannot, 2 when one does not decode.
#pragma once

#include "apps/common/ProgramOptions.h"

namespace sim {

int CheckLevels(const host::ProgramOptions& options);

}  // namespace sim
