#pragma once

// Ends the process with `code` once everything of our own has been destroyed,
// without the libraries' exit-time teardown. Qt Multimedia 6.4 tears its
// PulseAudio connection down from a static destructor without holding the
// connection's lock, while PulseAudio's own thread still runs; now and then
// that aborts inside libpulse after everything has been saved. Standard output
// and error are flushed first, and a leak-checking build still checks for leaks.
[[noreturn]] void ExitSkippingLibraryTeardown(int code);
