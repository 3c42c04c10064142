/*
 * Builds a program on the real clock from the settings in a caller's temporary home, runs its
 * entry step, and pairs that with a shutdown on destruction.
 */
#include "tests/support/ProgramOnLines.h"

#include "telephony/TelephonyFactory.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

ProgramOnLines::ProgramOnLines(TempHome& home)
{
    EXPECT_TRUE(Startup::PrepareDataFolder(home.data()));
    TelephonyBackend backend;
    const Result made = CreateTelephonyBackend(clock, {}, backend,
                                               TelephonyChoiceFromSettings(home.settingsFile()));
    EXPECT_TRUE(made.ok()) << made.error().toStdString();
    program =
        std::make_unique<Program>(clock, home.data(), home.settingsFile(), std::move(backend));
    front = std::make_unique<HeadlessFrontEnd>(*program);
    entry = program->startup.ProgramEntry();
    if (entry == Startup::Entry::LanguageWindow) {
        // The choice goes both to the settings, for later starts, and to the texts this run is
        // already using.
        program->settings.SaveConfig(QStringLiteral("Config"), QStringLiteral("Language"),
                                     QStringLiteral("0"));
        program->core.texts.setLanguageBase(0);
    }
}

ProgramOnLines::~ProgramOnLines()
{
    // The program may already have ended through the front end, and this check keeps shutdown from
    // running twice.
    if (!front->ended())
        program->startup.Shutdown();
}
