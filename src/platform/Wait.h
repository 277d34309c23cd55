#pragma once

#include <functional>

// The program's waits. None of them spins a core: each blocks until an event arrives.
namespace Wait {

// Lets the window events that are already pending run, then returns.
void letEventsRun();

// Handles window events until `busy` turns false. `busy` is checked after every event, and
// at least every 100 ms, so a condition that changes without an event still ends the wait.
void whileTrue(const std::function<bool()>& busy);

// Handles window events for the given time, measured on a monotonic clock.
void forMilliseconds(int milliseconds);

} // namespace Wait
