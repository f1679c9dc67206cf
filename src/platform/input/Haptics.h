#pragma once

namespace platform::haptics {

// A short buzz of the device: the browser's vibration API where the page has it; the desktop
// has no such device, so nothing there beyond the count.
void vibrate(int milliseconds);
// Buzzes asked for since the program started.
int requested();

}  // namespace platform::haptics
