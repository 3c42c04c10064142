/*
 * Keeps at most one Qt translator installed, held in a function-local static and replaced on each
 * call.
 */
#include "app/gui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

bool InstallQtTranslations(int languageBase)
{
    static std::unique_ptr<QTranslator> installed;
    // The old translator goes first, so a change to English or a failed load does not leave the
    // earlier language showing.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const char* locale = languageBase == 1000 ? "zh_CN" : languageBase == 2000 ? "zh_TW" : nullptr;
    if (!locale)
        return true;
    auto translator = std::make_unique<QTranslator>();
    // qtbase_ holds the widgets' texts; the qt_ catalogue would pull in every module's.
    if (!translator->load(QStringLiteral("qtbase_") + QString::fromLatin1(locale),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // installTranslator takes no ownership; the static keeps the object alive.
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}
