/*
 * Takes a new PIN from one line of input, checks it, stores it and reports the outcome as text and
 * exit status. Each refusal leaves before the success line, with status 1.
 */
#include "messages/RemotePinCommand.h"

#include "base/SecretLine.h"
#include "base/SettingsStore.h"
#include "messages/RemoteAccess.h"

#include <QString>

namespace {

// Longer lines are no PIN; they are refused whole, and not kept.
constexpr int kMaxLineBytes = 64;

} // namespace

int RunRemotePinCommand(SettingsStore& settings, std::FILE* in, std::FILE* out)
{
    const SecretLine line = ReadSecretLine(
        in, out, QStringLiteral("New remote access PIN (6 to 12 digits, empty: off):"),
        kMaxLineBytes);
    const bool tooLong = line.tooLong;
    const QString pin = QString::fromUtf8(line.text);
    // The length flag is asked first: a line that was too long must not be judged by its text,
    // since an empty text would pass as the wish to clear the PIN.
    const QString problem = tooLong ? QStringLiteral("a PIN is %1 to %2 digits")
                                          .arg(kRemotePinMinDigits)
                                          .arg(kRemotePinMaxDigits)
                                    : RemotePinProblem(pin);
    if (!problem.isEmpty()) {
        SayLine(out, QStringLiteral("Parlowin: the PIN was not stored: ") + problem);
        return 1;
    }
    // Can still fail for a well-formed PIN, when hashing or writing the settings fails.
    const Result stored = StoreRemotePin(settings, pin);
    if (!stored) {
        SayLine(out, QStringLiteral("Parlowin: the PIN was not stored: ") + stored.error());
        return 1;
    }
    SayLine(out, pin.isEmpty() ? QStringLiteral("Remote access is off; no PIN is stored in ") +
                                     settings.settingsPath()
                               : QStringLiteral("The remote access PIN is stored in ") +
                                     settings.settingsPath());
    return 0;
}
