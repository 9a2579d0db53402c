#pragma once

namespace fwup {

// Lets the event loop run for `durationMs` without a device link: events are
// processed in slices of at most 100 ms until the time has passed. Waits in a
// nested event loop ended by a timer, never spinning, and still ends by its own
// timer after the application was asked to quit. Zero or less returns at once.
void hold(int durationMs);

} // namespace fwup
