// The signals that ask a desktop program to end (SIGTERM at logout or from `kill`, SIGINT from
// Ctrl+C in a terminal, SIGHUP when the terminal closes) turned into a call on the UI thread,
// so the reader can end as its close button ends it: notes saved, exit code 0. Plain function
// interface; the implementation (TerminationSignals_qt.cpp: a signal pipe watched by Qt's event
// loop) belongs to the platform layer.
#pragma once

#include <functional>

namespace Quillmere {

// Call once on the UI thread, after the application object exists. Each of the three signals
// later calls `onSignal(signo)` on the UI thread, from the event loop. False, and logged, when
// the signals could not be watched (they then end the process as by default).
bool WatchTerminationSignals(std::function<void(int)> onSignal);

} // namespace Quillmere
