#include "base/HelpPage.h"

QString HelpPage(int languageBase)
{
    switch (languageBase) {
    case 1000:
        return QStringLiteral("help/helpgb.htm");
    case 2000:
        return QStringLiteral("help/helpbig5.htm");
    default:
        return QStringLiteral("help/helpen.htm");
    }
}
