/*
 * Works out the position from the clock instead of counting ticks: a stored position plus the test
 * time since playing began, capped at the file's length. Commands that start, stop or move
 * playback settle m_position first and then set or clear m_playingSince. Each command is traced
 * before it is checked, so refused ones show in the trace too.
 */
#include "tests/support/FakeMediaPlayer.h"

#include <algorithm>

std::int64_t FakeMediaPlayer::now() const
{
    if (m_playingSince < 0)
        return m_position;
    // Played from 2000 at test time 1000, the position at test time 4000 is 5000, or 4500 in a
    // file of that length.
    return std::min(m_length, m_position + m_clock.nowMs() - m_playingSince);
}

Result FakeMediaPlayer::open(const QString& path)
{
    log(QStringLiteral("open:") + path.section(u'/', -1));
    // Opening over an open file is refused and leaves that file's state alone.
    if (m_open || !files.contains(path))
        return Result::failure(QStringLiteral("cannot open"));
    m_open = true;
    m_length = files.value(path);
    m_position = 0;
    m_playingSince = -1;
    m_paused = false;
    m_fault.clear();
    return {};
}

void FakeMediaPlayer::loseDevice(const QString& why)
{
    // Must come before m_playingSince is cleared, since now() needs it.
    m_position = now();
    m_playingSince = -1;
    m_fault = why;
}

Result FakeMediaPlayer::play()
{
    log(QStringLiteral("play"));
    if (!m_open)
        return Result::failure(QStringLiteral("nothing open"));
    m_position = now();
    m_paused = false;
    // At the end of the file play succeeds but starts nothing, so mode() says stopped.
    if (m_position < m_length)
        m_playingSince = m_clock.nowMs();
    return {};
}

Result FakeMediaPlayer::pause()
{
    log(QStringLiteral("pause"));
    if (!m_open)
        return Result::failure(QStringLiteral("nothing open"));
    m_position = now();
    m_playingSince = -1;
    m_paused = true;
    return {};
}

Result FakeMediaPlayer::seek(std::int64_t positionMs)
{
    log(QStringLiteral("seek:%1").arg(positionMs));
    if (!m_open)
        return Result::failure(QStringLiteral("nothing open"));
    // Reaching the end does not clear m_playingSince, hence the length test: seeking back from the
    // end does not resume playing.
    const bool playing = m_playingSince >= 0 && now() < m_length;
    m_position = std::clamp<std::int64_t>(positionMs, 0, m_length);
    m_playingSince = playing ? m_clock.nowMs() : -1;
    return {};
}

void FakeMediaPlayer::close()
{
    log(QStringLiteral("close"));
    m_open = false;
    m_playingSince = -1;
    m_paused = false;
}

std::optional<std::int64_t> FakeMediaPlayer::lengthMs() const
{
    if (!m_open)
        return std::nullopt;
    return m_length;
}

std::optional<std::int64_t> FakeMediaPlayer::positionMs() const
{
    if (!m_open)
        return std::nullopt;
    return now();
}

std::optional<QString> FakeMediaPlayer::mode() const
{
    if (!m_open)
        return std::nullopt;
    if (m_paused)
        return QString::fromLatin1(kPaused);
    if (m_playingSince >= 0 && now() < m_length)
        return QString::fromLatin1(kPlaying);
    return QString::fromLatin1(kStopped);
}
