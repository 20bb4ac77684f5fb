// The data folder in the browser's persistent storage: IndexedDB (emscripten's IDBFS)
// mounted at a folder of the in-memory file system.
//
// What a caller relies on:
// - Mount starts loading what the last visit stored; nothing in the folder may be read
//   before state() leaves Loading (the game boots only then).
// - AfterFrame copies the folder out whenever a write has completed since the last copy
//   (engine::platform::FileChanges), so a save reaches storage in the frame it was made.
//   One copy runs at a time; changes made meanwhile get a copy of their own afterwards.
//   A save written atomically (a temporary file renamed over the old one) is stored in
//   one IndexedDB transaction, so storage holds the old save or the new one.
// - Storage that cannot be opened (private windows, an open that never answers) gives one
//   warning, in the log and on the page, and the game plays on with the folder in memory:
//   nothing is kept after the page closes, nothing crashes.
// - A copy that fails (a full quota) is retried, later each time; after a few failures in a
//   row the player is told on the page (Failing), and told again when a copy succeeds.
// - One entry of the store that cannot be used is set aside; the others are read.
// - A second tab on the same storage reads it but never writes it (OtherTab), and says so:
//   a stale tab cannot put progress back.
#pragma once

#include <string>

namespace backends::browser {

enum class StorageState { Loading, Ready, Failing, OtherTab, Unavailable };

void MountStorage(const std::string& folder);
StorageState Storage();
// The page's data-storage value: "loading", "kept", "failing", "another-tab", "memory".
const char* StorageStateName(StorageState state);
void StorageAfterFrame();

}  // namespace backends::browser
