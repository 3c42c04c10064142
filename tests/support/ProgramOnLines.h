#pragma once

#include "app/Program.h"
#include "app/Startup.h"
#include "base/QtClock.h"
#include "tests/support/ProgramFixture.h"

#include <memory>

class TempHome;

// The program as the desktop starts it, in this process on the real clock, on the
// lines its settings name (modems, SIP accounts): the data folder prepared, the
// program and a headless front end made, the language window answered with
// English as a newcomer would. The main window's load is the test's to run.
// Shuts the program down when it goes, unless it has ended.
struct ProgramOnLines {
    explicit ProgramOnLines(TempHome& home);
    ~ProgramOnLines();
    ProgramOnLines(const ProgramOnLines&) = delete;
    ProgramOnLines& operator=(const ProgramOnLines&) = delete;

    QtClock clock;
    std::unique_ptr<Program> program;
    std::unique_ptr<HeadlessFrontEnd> front;
    // What the program entry chose: the language window of a first start, or the splash.
    Startup::Entry entry = Startup::Entry::Splash;
};
