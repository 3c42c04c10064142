/*
 * Reads one secret line, has it stored as the web password and reports the outcome on the output
 * stream. A line too long or a failed store returns 1 before the success line is reached.
 */
#include "web/WebPasswordCommand.h"

#include "base/SecretLine.h"
#include "base/SettingsStore.h"
#include "web/WebSettings.h"

namespace {

// Longer lines are not a password somebody types; they are refused whole.
constexpr int kMaxPasswordBytes = 1024;

} // namespace

int RunWebPasswordCommand(SettingsStore& settings, std::FILE* in, std::FILE* out)
{
    const SecretLine line =
        ReadSecretLine(in, out, QStringLiteral("New web password:"), kMaxPasswordBytes);
    if (line.tooLong) {
        SayLine(out,
                QStringLiteral("Parlowin: the password is longer than %1 bytes; nothing stored")
                    .arg(kMaxPasswordBytes));
        return 1;
    }
    // The bytes are read as UTF-8, as the login form's fields are.
    const Result stored = StoreWebPassword(settings, QString::fromUtf8(line.text));
    if (!stored) {
        SayLine(out,
                QStringLiteral("Parlowin: the web password was not stored: ") + stored.error());
        return 1;
    }
    SayLine(out, QStringLiteral("The web password is stored in ") + settings.settingsPath());
    return 0;
}
