/*
 * Lets a caller log in with a keypad entry and then steer message playback with single keys. An
 * entry passes the PIN check and either opens the session or is refused; from then on each key is
 * handled according to the line's phase. Most steps play prompts and pass on what follows as a
 * callback, so control moves from one finished play to the next. Callbacks remember the call they
 * were made for and do nothing once the line has another. The end of a call clears the line's
 * state.
 */
#include "calls/RemoteSession.h"

#include "audio/LinePlayer.h"
#include "audio/LineRecorder.h"
#include "base/Core.h"
#include "calls/CallOperations.h"
#include "messages/RemoteAccess.h"

namespace {

constexpr int kRemoteAccessText = 1250; // "Remote access on line "
constexpr int kWrongPinText = 1251;     // "Wrong PIN on line "
constexpr int kLockedText = 1252;       // "Remote access locked, PIN refused on line "

} // namespace

RemoteSessions::RemoteSessions(Core& core, LinePlayer& player, LineRecorder& recorder,
                               RemoteAccess& access, RemoteHost host)
    : m_core(core), m_player(player), m_recorder(recorder), m_access(access),
      m_host(std::move(host))
{
    for (int n = 0; n < kLineCount; ++n) {
        Line& l = lineOf(n);
        l.idle = core.clock.createTimer([this, n] { goodbye(n); });
        l.idle->setInterval(kIdleMs);
    }
}

RemoteSessions::~RemoteSessions() = default;

// The login flag counts only while the line still holds the same call. If call 7 logged in and the
// line now holds call 8, this is false even before callEnded has run.
bool RemoteSessions::active(int n) const
{
    if (!IsLineIndex(n))
        return false;
    const Line& l = m_lines[static_cast<std::size_t>(n)];
    return l.loggedIn && l.call != 0 && l.call == m_core.lineTable.line[n].hCall;
}

// False means the entry is not a PIN attempt (no leading star, or the star alone) and is left to
// the caller of this method. A refused PIN still returns true, because the entry has been dealt
// with.
bool RemoteSessions::onEntry(int n, const QString& keys)
{
    if (!IsLineIndex(n) || !keys.startsWith(u'*') || keys.size() < 2)
        return false;
    const LineState& state = m_core.lineTable.line[n];
    // Only a call the program answered itself; the owner's own phone in the
    // house, or a call out, is no way in. What was typed there is not
    // journaled either: it may be the PIN.
    if (state.autoAnswered == 0 || state.blocked != 0 || state.hCall == 0) {
        m_core.LogStatus(m_core.LoadText(kWrongPinText) + QString::number(n));
        return true;
    }
    Line& l = lineOf(n);
    // The first entry on a new call drops what an earlier call left, so wrong PINs are counted per
    // call.
    if (l.call != state.hCall) {
        resetLine(n);
        l.call = state.hCall;
    }
    if (l.loggedIn)
        return true;
    // "*1234#" and "*1234" both give "1234".
    QString pin = keys.mid(1);
    if (pin.endsWith(u'#'))
        pin.chop(1);
    switch (m_access.check(pin)) {
    case RemoteAccess::Verdict::Right:
        m_core.LogStatus(m_core.LoadText(kRemoteAccessText) + QString::number(n));
        start(n);
        return true;
    case RemoteAccess::Verdict::Locked:
        refuse(n, kLockedText, QStringLiteral("locked"));
        return true;
    case RemoteAccess::Verdict::Wrong:
    case RemoteAccess::Verdict::Off:
        // Without a PIN nobody gets in; a stranger hears what a wrong PIN says.
        refuse(n, kWrongPinText, QStringLiteral("pin-wrong"));
        return true;
    }
    return true;
}

void RemoteSessions::refuse(int n, int textId, const QString& prompt)
{
    Line& l = lineOf(n);
    m_core.LogStatus(m_core.LoadText(textId) + QString::number(n));
    // A locked answer counts here just like a wrong PIN. The third refusal makes the count 3,
    // which reaches kWrongPerCall, and the call is dropped once the prompt has been said.
    l.wrong += 1;
    const std::uint32_t call = l.call;
    const bool last = l.wrong >= kWrongPerCall;
    // Said over the message as it is recorded; a greeting stops for it, and the
    // tone and the message follow once it is said (once the last one is, when
    // one PIN follows another while its answer is still being said).
    if (m_core.lineTable.line[n].greetingPlaying != 0) {
        m_core.hooks.StopGreeting(n);
        l.toneOwed = true;
    }
    m_player.play(n, m_host.sentence(prompt), [this, n, call, last] {
        Line& now = lineOf(n);
        if (m_core.lineTable.line[n].hCall != call || now.call != call)
            return;
        if (last) {
            m_core.hooks.EnableDropCall(n);
        } else if (now.toneOwed) {
            now.toneOwed = false;
            m_core.hooks.SendStarTone(n, call);
        }
    });
}

// The login flag must be set before the first play, since the callback that play wraps does
// nothing unless the session is active.
void RemoteSessions::start(int n)
{
    Line& l = lineOf(n);
    l.loggedIn = true;
    l.wrong = 0;
    l.toneOwed = false;
    m_core.hooks.StopGreeting(n);
    if (discardMessage)
        discardMessage(n);
    // The list is a copy taken at login. Messages marked as heard stay in it, so positions hold
    // while the owner moves back and forth.
    l.list = m_host.unheard();
    l.listUnheard = true;
    l.index = -1;
    l.phase = Phase::Listening;
    const int count = static_cast<int>(l.list.size());
    play(n, m_host.count(count), [this, n, count] {
        if (count == 0)
            playMenu(n);
        else
            playMessage(n, 0);
    });
}

// Stops the idle timer first, so a long message cannot run into the time-out. The timer is started
// again by the callbacks that follow the menu and the greeting choice.
void RemoteSessions::play(int n, const QStringList& files, std::function<void()> then)
{
    Line& l = lineOf(n);
    l.idle->stop();
    const std::uint32_t call = l.call;
    m_player.play(n, files, [this, n, call, then = std::move(then)] {
        // The end of a play that outlived its call reaches no one.
        if (!active(n) || lineOf(n).call != call)
            return;
        then();
    });
}

void RemoteSessions::playMessage(int n, int index)
{
    Line& l = lineOf(n);
    // An index past the end leaves l.index alone, so after "no more messages" the repeat key still
    // finds the last message played.
    if (index < 0 || index >= static_cast<int>(l.list.size())) {
        playThenMenu(n, m_host.sentence(QStringLiteral("no-more-messages")));
        return;
    }
    l.index = index;
    l.phase = Phase::Listening;
    const RemoteMessage& m = l.list[static_cast<std::size_t>(index)];
    QStringList files = m_host.header(index + 1, m.when, m.number);
    files += m.path;
    play(n, files, [this, n, index] {
        markHeard(n, index);
        afterMessage(n);
    });
}

void RemoteSessions::afterMessage(int n)
{
    Line& l = lineOf(n);
    if (l.index + 1 < static_cast<int>(l.list.size()))
        playMessage(n, l.index + 1);
    else
        playMenu(n);
}

void RemoteSessions::markHeard(int n, int index)
{
    Line& l = lineOf(n);
    // Messages from the heard list need no marking, so playing or keeping them changes nothing at
    // the host.
    if (!l.listUnheard || index < 0 || index >= static_cast<int>(l.list.size()))
        return;
    RemoteMessage& m = l.list[static_cast<std::size_t>(index)];
    if (m.name.isEmpty())
        return;
    m_host.markHeard(m.name);
}

void RemoteSessions::playThenMenu(int n, const QStringList& files)
{
    play(n, files, [this, n] { playMenu(n); });
}

void RemoteSessions::playMenu(int n)
{
    Line& l = lineOf(n);
    l.phase = Phase::Menu;
    play(n, m_host.sentence(QStringLiteral("menu")), [this, n] { lineOf(n).idle->start(kIdleMs); });
}

// Reached from the idle timer and from the "#" key. The phase is set before the prompt, so onKey
// swallows further keys, and the call is dropped after the prompt ends.
void RemoteSessions::goodbye(int n)
{
    Line& l = lineOf(n);
    l.idle->stop();
    if (!active(n))
        return;
    l.phase = Phase::Goodbye;
    play(n, m_host.sentence(QStringLiteral("goodbye")),
         [this, n] { m_core.hooks.EnableDropCall(n); });
}

bool RemoteSessions::onKey(int n, QChar key)
{
    if (!active(n))
        return false;
    Line& l = lineOf(n);
    if (l.phase == Phase::Goodbye)
        return true;
    // Keys other than "#" are swallowed while a greeting is being recorded. "#" does nothing
    // either while the prompt is still playing, because the recorder has not started.
    if (l.phase == Phase::Recording) {
        if (key == u'#' && m_recorder.isRecording(n))
            m_recorder.stop(n, [this, n, call = l.call](QByteArray samples) {
                if (active(n) && lineOf(n).call == call)
                    greetingRecorded(n, samples);
            });
        return true;
    }
    if (l.phase == Phase::Choice) {
        greetingChoice(n, key);
        return true;
    }
    const int count = static_cast<int>(l.list.size());
    switch (key.unicode()) {
    case u'4':
        // Index 2 of 5 goes back to 1; index 0 stays at 0, and so does -1, when no message has
        // been played yet.
        playMessage(n, std::max(0, std::min(l.index, count) - 1));
        break;
    case u'5':
        playMessage(n, std::max(0, std::min(l.index, count - 1)));
        break;
    case u'6':
        playMessage(n, l.index + 1);
        break;
    case u'7': {
        if (l.index < 0 || l.index >= count) {
            playMenu(n);
            break;
        }
        m_player.stop(n);
        // Copied, not referenced: the erase on the next line would leave a reference pointing at
        // another message or past the end.
        const RemoteMessage gone = l.list[static_cast<std::size_t>(l.index)];
        l.list.erase(l.list.begin() + l.index);
        m_host.remove(gone.name);
        // After the erase the same position holds the following message. Deleting index 2 of 5
        // leaves next at 2 and l.index at 1, so "6" pressed during the prompt also plays index 2.
        const int next = l.index;
        l.index = next - 1;
        play(n, m_host.sentence(QStringLiteral("deleted")), [this, n, next] {
            if (next < static_cast<int>(lineOf(n).list.size()))
                playMessage(n, next);
            else
                playMenu(n);
        });
        break;
    }
    case u'9': {
        if (l.index < 0 || l.index >= count) {
            playMenu(n);
            break;
        }
        markHeard(n, l.index);
        play(n, m_host.sentence(QStringLiteral("kept")), [this, n] { afterMessage(n); });
        break;
    }
    case u'0': {
        // Replaces the new messages for the rest of the call; no key loads them again.
        l.list = m_host.heard();
        l.listUnheard = false;
        l.index = -1;
        if (l.list.empty()) {
            playThenMenu(n, m_host.sentence(QStringLiteral("no-heard-messages")));
            break;
        }
        play(n, m_host.sentence(QStringLiteral("heard-messages")),
             [this, n] { playMessage(n, 0); });
        break;
    }
    case u'8':
        recordGreeting(n);
        break;
    case u'3': {
        m_player.stop(n);
        const bool on = m_host.switchAway && m_host.switchAway();
        playThenMenu(n,
                     m_host.sentence(on ? QStringLiteral("away-on") : QStringLiteral("away-off")));
        break;
    }
    case u'*':
        playThenMenu(n, m_host.sentence(QStringLiteral("help")));
        break;
    case u'#':
        goodbye(n);
        break;
    default:
        playMenu(n);
        break;
    }
    return true;
}

void RemoteSessions::recordGreeting(int n)
{
    Line& l = lineOf(n);
    // Set before the prompt, so keys pressed during it are not taken as menu keys. Recording
    // starts when the beep has ended, which keeps the prompt out of the greeting.
    l.phase = Phase::Recording;
    l.greeting.clear();
    play(n, m_host.sentence(QStringLiteral("record-greeting")) + m_host.sentence("beep"),
         [this, n] {
             // The line's capture may still be closing: a device that will not
             // record leaves the old greeting, and says so.
             if (!m_recorder.start(n))
                 greetingRecorded(n, {});
         });
}

void RemoteSessions::greetingRecorded(int n, const QByteArray& samples)
{
    Line& l = lineOf(n);
    // No samples and a review file that could not be written both come out as an empty path, and
    // both leave the old greeting in place.
    const QString review = samples.isEmpty() ? QString() : m_host.writeReview(n, samples);
    if (review.isEmpty()) {
        l.phase = Phase::Menu;
        playThenMenu(n, m_host.sentence(QStringLiteral("greeting-unchanged")));
        return;
    }
    l.greeting = samples;
    l.phase = Phase::Choice;
    play(n,
         m_host.sentence(QStringLiteral("greeting-review")) + QStringList{review} +
             m_host.sentence(QStringLiteral("greeting-choice")),
         [this, n] { lineOf(n).idle->start(kIdleMs); });
}

void RemoteSessions::greetingChoice(int n, QChar key)
{
    Line& l = lineOf(n);
    l.phase = Phase::Menu;
    if (key == u'2') {
        recordGreeting(n);
        return;
    }
    // keepGreeting runs only for "1". Another key, or a failed write, leads to the "unchanged"
    // prompt.
    const bool kept = key == u'1' && m_host.keepGreeting(l.greeting);
    l.greeting.clear();
    playThenMenu(n, m_host.sentence(kept ? QStringLiteral("greeting-kept")
                                         : QStringLiteral("greeting-unchanged")));
}

void RemoteSessions::callEnded(int n)
{
    if (!IsLineIndex(n))
        return;
    Line& l = lineOf(n);
    // No PIN was entered on this call, so whatever is playing on the line does not belong to a
    // session and is left alone.
    if (l.call == 0)
        return;
    // Without a login, the answer to a refused PIN may still be playing.
    if (l.loggedIn || m_player.isPlaying(n))
        m_player.stop(n);
    // Cancelled only for a logged-in owner, where the recorder may hold a greeting; otherwise it
    // is not this class's to stop.
    if (l.loggedIn)
        m_recorder.cancel(n);
    // Comes last because the checks above read loggedIn. With the call at 0, late callbacks no
    // longer match and do nothing.
    resetLine(n);
}

void RemoteSessions::resetLine(int n)
{
    Line& l = lineOf(n);
    l.idle->stop();
    l.call = 0;
    l.wrong = 0;
    l.loggedIn = false;
    l.phase = Phase::None;
    l.list.clear();
    l.listUnheard = true;
    l.index = -1;
    l.greeting.clear();
    l.toneOwed = false;
}
