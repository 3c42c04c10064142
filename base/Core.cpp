#include "base/Core.h"

#include "base/StatusJournal.h"

void Core::LogStatus(const QString& text)
{
    journal.LogStatus(text);
}

QString Core::txtRings()
{
    if (!setup.loaded)
        hooks.LoadSetupDialog();
    return setup.txtRings;
}
