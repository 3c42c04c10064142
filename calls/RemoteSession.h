#pragma once

#include "base/Clock.h"
#include "base/LineTable.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct Core;
class LinePlayer;
class LineRecorder;
class RemoteAccess;

// A message the owner can hear by phone: its file and what the catalogue knows.
struct RemoteMessage {
    QString name; // file name in the recording folder, no folder
    QString path; // the file
    QDateTime when;
    QString number; // as received; "" when not known
};

// What the owner's calls read and change, answered by the assembly from the
// record lists and the catalogue.
struct RemoteHost {
    // The unheard messages, oldest first; the heard ones, newest first.
    std::function<std::vector<RemoteMessage>()> unheard;
    std::function<std::vector<RemoteMessage>()> heard;
    // Heard by phone: leaves the unheard list for the recent one.
    std::function<void(const QString& name)> markHeard;
    // Leaves the list that holds it, as with the window's Delete.
    std::function<void(const QString& name)> remove;
    // The prompt files of a sentence, of the count of new messages, of a
    // message's announcement (SpokenPrompts).
    std::function<QStringList(const QString& id)> sentence;
    std::function<QStringList(int count)> count;
    std::function<QStringList(int ordinal, const QDateTime& when, const QString& number)> header;
    // A greeting recorded by phone (8 kHz 16-bit mono samples): written to a
    // file to be played back (its path, empty when it could not be), and kept
    // as the greeting (false when it could not be written).
    std::function<QString(int line, const QByteArray& samples)> writeReview;
    std::function<bool(const QByteArray& samples)> keepGreeting;
    // Switches the away greeting the other way: true when it is on now.
    std::function<bool()> switchAway;
};

// The owner's calls: on a call the program answered, the keypad entry "*" and
// the PIN logs in; the caller then hears the new messages, oldest first, and
// steers with single keys acted on at once:
//
//   4 previous   5 repeat   6 next   7 delete   9 keep (heard, next)
//   0 the heard messages, newest first   3 the away greeting on or off
//   * help   # goodbye
//   8 a new greeting: recorded after the beep until "#", played back, then
//     1 keeps it as the greeting, 2 records again, any other key keeps the old
//
// A message heard to its end, or kept, is heard. The owner's call is not a
// message: it leaves no recording. Three wrong PINs on one call hang it up.
// With no key for 20 s after the menu prompt: goodbye and the call is hung up.
class RemoteSessions {
public:
    static constexpr int kWrongPerCall = 3;
    static constexpr int kIdleMs = 20000;

    RemoteSessions(Core& core, LinePlayer& player, LineRecorder& recorder, RemoteAccess& access,
                   RemoteHost host);
    ~RemoteSessions();
    RemoteSessions(const RemoteSessions&) = delete;
    RemoteSessions& operator=(const RemoteSessions&) = delete;

    // A keypad entry that starts with "*" and holds more (the menu's pause ended
    // it): taken as a PIN, right or wrong, and never journaled as keys. On a
    // call the program did not answer it is only journaled as a wrong PIN.
    bool onEntry(int n, const QString& keys);
    // A key on line n: true when the line's owner is logged in (the key is
    // acted on here, not gathered).
    bool onKey(int n, QChar key);
    // The line's call has ended (disconnected or idle): all stops, safely.
    void callEnded(int n);
    // The owner is logged in on line n's current call.
    bool active(int n) const;

    Timer& idleTimer(int n) { return *m_lines[static_cast<std::size_t>(n)].idle; }

    // The owner has logged in on line n: whatever the call had of a message goes.
    std::function<void(int n)> discardMessage;

private:
    enum class Phase { None, Listening, Menu, Goodbye, Recording, Choice };
    struct Line {
        std::uint32_t call = 0; // the call the counts and the session belong to
        int wrong = 0;          // wrong PINs on that call
        bool toneOwed = false;  // a wrong PIN stopped the greeting: tone and message follow
        bool loggedIn = false;
        Phase phase = Phase::None;
        std::vector<RemoteMessage> list;
        bool listUnheard = true; // the list is of new messages
        int index = -1;          // the message playing or last played
        QByteArray greeting;     // recorded by phone, not yet kept
        std::unique_ptr<Timer> idle;
    };

    Line& lineOf(int n) { return m_lines[static_cast<std::size_t>(n)]; }
    void resetLine(int n);
    void start(int n);
    void refuse(int n, int textId, const QString& prompt);
    void playMessage(int n, int index);
    void afterMessage(int n);
    void playThenMenu(int n, const QStringList& files);
    void playMenu(int n);
    void goodbye(int n);
    void play(int n, const QStringList& files, std::function<void()> then);
    void markHeard(int n, int index);
    void recordGreeting(int n);
    void greetingRecorded(int n, const QByteArray& samples);
    void greetingChoice(int n, QChar key);

    Core& m_core;
    LinePlayer& m_player;
    LineRecorder& m_recorder;
    RemoteAccess& m_access;
    RemoteHost m_host;
    std::array<Line, kLineCount> m_lines;
};
