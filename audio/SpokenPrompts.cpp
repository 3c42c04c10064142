/*
 * Turns something to be said into an ordered list of WAV paths. The promptphrases functions choose
 * the ids, files() keeps their order, and sentence() maps each id to a path, preferring the user's
 * recording. The shipped folder is worked out once, in the constructor, while the user's folder is
 * looked at on each lookup.
 */
#include "audio/SpokenPrompts.h"

#include "audio/PromptPhrases.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

using promptphrases::Speech;

Speech SpeechOf(int languageBase)
{
    // Both Chinese bases share one set of phrase rules, while languageFolder() keeps their
    // recordings apart. An unlisted base counts as English in both functions.
    return languageBase == 1000 || languageBase == 2000 ? Speech::Chinese : Speech::English;
}

} // namespace

// Unless PARLOWIN_PROMPTS is set, the QCoreApplication must exist by now: m_shipped is not worked
// out again later.
SpokenPrompts::SpokenPrompts(QString dataFolder, int languageBase)
    : m_dataFolder(std::move(dataFolder)), m_languageBase(languageBase), m_shipped(shippedFolder())
{
}

QString SpokenPrompts::shippedFolder()
{
    const QString given = qEnvironmentVariable("PARLOWIN_PROMPTS");
    if (!given.isEmpty())
        return given;
    // applicationDirPath() needs the application object, so without one there is no folder to
    // derive.
    if (!QCoreApplication::instance())
        return {};
    const QString dir = QCoreApplication::applicationDirPath();
    const QString beside = dir + QStringLiteral("/prompts");
    if (QFileInfo(beside).isDir())
        return beside;
    // The last candidate is returned without a check that it exists.
    return QFileInfo(dir + QStringLiteral("/../share/parlowin/prompts")).absoluteFilePath();
}

QString SpokenPrompts::languageFolder(int languageBase)
{
    if (languageBase == 1000)
        return QStringLiteral("zh-Hans");
    if (languageBase == 2000)
        return QStringLiteral("zh-Hant");
    return QStringLiteral("en");
}

QStringList SpokenPrompts::sentenceIds()
{
    return {QStringLiteral("pin-wrong"),
            QStringLiteral("locked"),
            QStringLiteral("you-have"),
            QStringLiteral("new-message"),
            QStringLiteral("new-messages"),
            QStringLiteral("no-new-messages"),
            QStringLiteral("message"),
            QStringLiteral("from"),
            QStringLiteral("unknown-caller"),
            QStringLiteral("menu"),
            QStringLiteral("help"),
            QStringLiteral("deleted"),
            QStringLiteral("kept"),
            QStringLiteral("no-more-messages"),
            QStringLiteral("heard-messages"),
            QStringLiteral("no-heard-messages"),
            QStringLiteral("record-greeting"),
            QStringLiteral("greeting-review"),
            QStringLiteral("greeting-choice"),
            QStringLiteral("greeting-kept"),
            QStringLiteral("greeting-unchanged"),
            QStringLiteral("goodbye"),
            QStringLiteral("away-on"),
            QStringLiteral("away-off"),
            QStringLiteral("beep"),
            QStringLiteral("greeting")};
}

QString SpokenPrompts::sentence(const QString& id) const
{
    const QString relative = languageFolder(m_languageBase) + u'/' + id + QStringLiteral(".wav");
    // The user's own recording wins when there is something in it.
    const QFileInfo own(m_dataFolder + QStringLiteral("/Prompts/") + relative);
    // An empty or missing recording falls through to the shipped prompt. For base 1000, "menu" is
    // looked up as Prompts/zh-Hans/menu.wav under the data folder, then as zh-Hans/menu.wav under
    // the shipped one. A new recording therefore takes effect at the next lookup.
    if (own.isFile() && own.size() > 0)
        return own.filePath();
    return m_shipped + u'/' + relative;
}

QStringList SpokenPrompts::files(const QStringList& ids) const
{
    QStringList paths;
    paths.reserve(ids.size());
    // One path per id, repeats included, so the result can be played straight through.
    for (const QString& id : ids)
        paths << sentence(id);
    return paths;
}

QStringList SpokenPrompts::newMessageCount(int count) const
{
    return files(promptphrases::NewMessageCount(SpeechOf(m_languageBase), count));
}

QStringList SpokenPrompts::messageHeader(int ordinal, const QDateTime& when,
                                         const QString& number) const
{
    return files(promptphrases::MessageHeader(SpeechOf(m_languageBase), ordinal, when, number));
}

QStringList SpokenPrompts::number(int value) const
{
    return files(promptphrases::Number(SpeechOf(m_languageBase), value));
}

QStringList SpokenPrompts::callerNumber(const QString& number) const
{
    // Caller() takes no language: the ids are the same for each, and only the folder chosen in
    // sentence() differs.
    return files(promptphrases::Caller(number));
}

QString SpokenPrompts::builtInGreeting() const
{
    // Going through sentence() lets a user's own greeting.wav in the prompts folder replace the
    // shipped one too.
    return sentence(QStringLiteral("greeting"));
}
