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
// - Storage that cannot be opened or written (private windows, a full quota) gives one
//   warning and the game plays on with the folder in memory: nothing is kept after the
//   page closes, nothing crashes.
#pragma once

#include <string>

namespace backends::browser {

enum class StorageState { Loading, Ready, Unavailable };

void MountStorage(const std::string& folder);
StorageState Storage();
void StorageAfterFrame();

}  // namespace backends::browser
