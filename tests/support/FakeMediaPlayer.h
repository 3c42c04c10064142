#pragma once

#include "base/Clock.h"
#include "tests/support/RefusingMediaPlayer.h"

#include <QMap>
#include <QString>

// A media player on the fake clock: files are names with a length, playing moves
// the position with test time and stops at the end. Every command is written to
// `trace` ("open:NAME", "play", "pause", "seek:MS", "close"), so a test sees what
// the logic sent and in which order.
class FakeMediaPlayer final : public RefusingMediaPlayer {
public:
    explicit FakeMediaPlayer(const Clock& clock) : m_clock(clock) {}

    // Files that open, by full path, with their length.
    QMap<QString, std::int64_t> files;
    QString trace;

    Result open(const QString& path) override;
    Result play() override;
    Result pause() override;
    Result seek(std::int64_t positionMs) override;
    void close() override;
    std::optional<std::int64_t> lengthMs() const override;
    std::optional<std::int64_t> positionMs() const override;
    std::optional<QString> mode() const override;
    QString fault() const override { return m_open ? m_fault : QString(); }

    // The sound device goes away: playing stops where it is, for `why`.
    void loseDevice(const QString& why);

private:
    void log(const QString& step)
    {
        trace += (trace.isEmpty() ? QString() : QStringLiteral(",")) + step;
    }
    std::int64_t now() const;

    const Clock& m_clock;
    bool m_open = false;
    std::int64_t m_length = 0;
    std::int64_t m_position = 0;      // while not playing
    std::int64_t m_playingSince = -1; // test time of play, -1 when not playing
    bool m_paused = false;
    QString m_fault;
};
