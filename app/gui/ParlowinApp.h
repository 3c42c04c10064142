#pragma once

// Puts the program together: the application object, the single-instance check,
// the clock, the settings store, the journal and the core, the windows and the
// hooks between the subsystems, then runs program entry and the event loop.
class ParlowinApp {
public:
    // The process's exit code.
    int run(int argc, char** argv);
};
