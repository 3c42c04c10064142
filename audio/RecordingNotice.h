#pragma once

#include "base/AudioService.h"
#include "base/Clock.h"
#include "base/LineTable.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct Core;

// Per-line state of the recording notice, from a conversation's recording start
// until that recording or its call ends.
struct NoticeLine {
    std::uint32_t hWaveOut = 0;
    std::uint32_t call = 0; // the call whose recording is being announced
    WaveHeader announceHeader{};
    WaveHeader toneHeader{};
    std::vector<std::int16_t> announce; // the samples the announce buffer points into
    // Stored by the wave-out callback, one flag per buffer: it is with the device.
    // Each device's callback holds its own, so a late "done" of an earlier device
    // never frees a buffer the next one still plays.
    struct Notices {
        std::atomic<bool> announceQueued{false};
        std::atomic<bool> toneQueued{false};
    };
    std::shared_ptr<Notices> notices;
    std::int64_t firstToneMs = 0; // when the first tone began, on the clock
    std::int64_t beepEveryMs = 0; // 0: no tones
    std::int64_t beepsPlayed = 0;
    OneShot nextBeep;
};

// The recording notice (`[Notice]` of the settings): while a conversation (kind
// M or O, never a message) is recorded, the other party is told so. Announce=
// names a WAVE file of the data folder that is played into the line when the
// recording starts; Beep=<seconds> then sends the recorder warning tone
// (NoticeTone.h) at once and every that many seconds until the recording ends.
//
// It plays through the line's own wave-out device, so only a line that plays
// while it records (LineDevCaps::playsWhileRecording) gets it; a half-duplex
// voice modem would cut a gap into the recording for every tone, and is said
// once instead. The notice stops with the recording or its call, so none of it
// reaches the call the line has next. What is played into the line is not added
// to the recording: the capture holds the far end's side, and the tone only as
// loud as the line carries it back.
class RecordingNotice {
public:
    explicit RecordingNotice(Core& core);
    ~RecordingNotice();

    // The recording of `kind` has just started on the line's current call.
    void Start(int line, const QString& kind);
    // The line's recording ended (or its call): nothing more is played.
    void Stop(int line);

    // The settings, as read at each recording's start: 0 for no tone.
    int beepSeconds() const;
    QString announcePath() const;

    bool isPlaying(int line) const { return m_lines[line].hWaveOut != 0; }
    Timer& watch(int line) { return *m_watch[line]; }

private:
    bool open(int line);
    void writeAnnounce(int line, const std::vector<std::int16_t>& pcm);
    bool writeTone(int line);
    void beep(int line);
    void scheduleBeep(int line);
    void check(int line);
    bool live(int line) const;
    const std::vector<std::int16_t>* loadAnnounce(const QString& path);
    void report(int line, const QString& why);
    void reportAnnounce(const QString& why);

    Core& m_core;
    const std::vector<std::int16_t> m_tone;
    std::array<NoticeLine, kLineCount> m_lines;
    std::array<std::unique_ptr<Timer>, kLineCount> m_watch;
    // The announcement last read, kept while its file stays the same.
    struct Announce {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        std::vector<std::int16_t> pcm;
    };
    Announce m_announce;
    // Each reason is said once a run for each line, not at every call.
    std::array<QString, kLineCount> m_reported;
    QString m_reportedAnnounce;
};
