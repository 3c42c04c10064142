/*
 * Hands out the existing application object, or makes one on first use.
 */
#include "tests/support/ProcessApplication.h"

#include <QCoreApplication>
#include <cerrno>

QCoreApplication& ProcessApplication()
{
    if (auto* app = QCoreApplication::instance())
        return *app;
    // Static because QCoreApplication keeps a reference to argc and needs argv to last as long as
    // it does.
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}
