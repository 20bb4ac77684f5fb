// engine/platform — what the game needs from the machine it runs on: which platform this
// is and where its data lives, files and folders, the local clock, and the outside
// services (analytics with remote configuration, marketing attribution, haptics).
//
// The services are local stand-ins for now: analytics writes JSON lines into the data
// folder, attribution and haptics only record what was asked, local notifications keep
// their schedule in the persistent data folder and show nothing. The key-value store is
// a small file in the persistent data folder. Nothing here throws, blocks or waits for a
// network; every failure is a false return or a log line.
//
// This is the module's one header for callers; each service has its own beside it, with
// its contract:
//   machine.h        engine::platform       app info, folders, files, clock, build settings
//   analytics.h      engine::analytics      events and the remote configuration
//   attribution.h    engine::attribution    the marketing-attribution client
//   haptics.h        engine::haptics        pulses and the backend's motor
//   keyvalue.h       engine::keyvalue       integers under text keys, on disk
//   notifications.h  engine::notifications  local reminders on channels
#pragma once

#include "engine/platform/analytics.h"
#include "engine/platform/attribution.h"
#include "engine/platform/haptics.h"
#include "engine/platform/keyvalue.h"
#include "engine/platform/machine.h"
#include "engine/platform/notifications.h"
