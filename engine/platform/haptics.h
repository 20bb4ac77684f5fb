// engine/platform/haptics.h — short haptic pulses (pop, peek, nope), a vibration of a given
// length, and cancelling. A local stand-in where no backend has a motor: a call only records
// its pulse, at once, and never fails or waits.
#pragma once

#include <vector>

namespace engine::haptics {

// Pulses are recorded, and handed to the player a backend sets (the browser's vibration
// motor). Nothing is logged. The player is called on the frame's thread, inside the
// haptic call; the pattern it gets lives in the haptics module and is only lent.
enum class Pulse { Pop, Peek, Nope, Vibrate, Cancel };
// A pulse as motor times in milliseconds, on and off in turn (navigator.vibrate's form);
// Cancel is a single 0, which stops the motor.
struct Pattern {
    const int* milliseconds = nullptr;
    int count = 0;
};
using Player = void (*)(Pulse pulse, Pattern pattern);
// nullptr: pulses are only recorded.
void SetPlayer(Player player);
void Initialize();
void Cancel();
void Pop();
void Peek();
void Nope();
void Vibrate(int milliseconds);
bool Initialized();
// The most recent pulses, oldest first; long runs keep only the last few thousand.
const std::vector<Pulse>& Recorded();
int LastVibrationMilliseconds();
void Reset();

}  // namespace engine::haptics
