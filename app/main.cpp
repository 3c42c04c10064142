#include "app/gui/ParlowinApp.h"
#include "base/DataFolder.h"
#include "base/ProcessExit.h"
#include "base/SettingsStore.h"
#include "telephony/modem/ModemList.h"
#include "telephony/sip/SipCheck.h"
#include "web/WebPasswordCommand.h"

#include <QCoreApplication>
#include <cstring>

int main(int argc, char** argv)
{
    // The first check with a real modem: which ports answer, and why others do not.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--modems") == 0) {
            QCoreApplication core(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("Parlowin"));
            return PrintModemList(TelephonyChoiceFromSettings(datafolder::settingsFile()), stdout);
        }
        // The first check with a SIP account: what its registrar answers.
        if (std::strcmp(argv[i], "--sip") == 0) {
            QCoreApplication core(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("Parlowin"));
            return PrintSipCheck(TelephonyChoiceFromSettings(datafolder::settingsFile()).sip,
                                 stdout);
        }
        // Scripts and headless setups set the web pages' password without Setup.
        if (std::strcmp(argv[i], "--web-password") == 0) {
            QCoreApplication core(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("Parlowin"));
            SettingsStore settings(datafolder::settingsFile(),
                                   datafolder::file(QStringLiteral("settings.txt")));
            return RunWebPasswordCommand(settings, stdin, stdout);
        }
    }
    // Without a desktop session (a systemd user service started at boot): no
    // display to show the windows on, and nobody at a message box.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            if (qEnvironmentVariableIsEmpty("PARLOWIN_UNATTENDED"))
                qputenv("PARLOWIN_UNATTENDED", "1");
        }
    }
    int code = 0;
    {
        ParlowinApp app;
        code = app.run(argc, argv);
    }
    ExitSkippingLibraryTeardown(code);
}
