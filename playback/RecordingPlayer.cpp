#include "playback/RecordingPlayer.h"

#include "base/Clock.h"
#include "base/Core.h"
#include "base/MessageBox.h"
#include "base/NumericText.h"
#include "playback/MediaPlayer.h"

#include <QFileInfo>

RecordingPlayer::RecordingPlayer(Core& core, MediaPlayer& device, Host host, QObject* parent)
    : QObject(parent), m_core(core), m_device(device), m_host(std::move(host))
{
    m_tmMMTIMER = core.clock.createTimer([this] { tmMMTIMER_Timer(); });
    m_tmMMTIMER->setInterval(kPollMs);
    m_tmPlay = core.clock.createTimer([this] { tmPlay_Timer(); });
    m_tmPlay->setInterval(kSeekHoldMs);
}

RecordingPlayer::~RecordingPlayer() = default;

void RecordingPlayer::setMoveFocusOn(std::function<void()> moveFocusOn)
{
    m_host.moveFocusOn = std::move(moveFocusOn);
}

void RecordingPlayer::cmdPlay_Click()
{
    if (m_playerPaused) {
        // Goes on where it was paused.
        (void)m_device.play(); // a failure shows at the next poll
        setButtons(false, true);
        m_playerPaused = false;
        return;
    }
    m_playerPaused = false;
    const QString name = m_host.fileName ? m_host.fileName() : QString();
    if (name.isEmpty())
        return;
    m_fileName = QFileInfo(name).fileName();
    emit changed();
    const QString path = m_host.fullPath(name);
    if (m_host.reportMissingFile && !QFileInfo::exists(path)) {
        ShowMessage(m_core.LoadText(1002), m_core.LoadText(1003), MessageIcon::Critical);
        return;
    }
    setButtons(false, m_pauseEnabled);

    // One device for both hosts: whatever the other host opened goes first.
    m_device.close();
    // A file that cannot be opened plays nothing, shows "0s" and is stopped by
    // the first poll; nothing else is said about it.
    (void)m_device.open(path);
    const std::int64_t lengthMs = m_device.lengthMs().value_or(0);

    m_bar.min = 0;
    m_bar.max = ToWhole32(static_cast<double>(lengthMs) / 1000.0);
    m_bar.smallChange = m_bar.max / 100 == 0 ? 1 : m_bar.max / 100;
    m_bar.largeChange = m_bar.max / 10 == 0 ? 1 : m_bar.max / 10;
    if (m_bar.value > m_bar.max)
        setBarValue(m_bar.max);
    m_fileSize = QString::number(lengthMs / 1000) + u's';
    m_elapsed = QStringLiteral("0s");
    emit changed();

    (void)m_device.play(); // see open above
    m_tmMMTIMER->setEnabled(true);
    if (m_host.started)
        m_host.started();
}

void RecordingPlayer::cmdPause_Click()
{
    if (m_playEnabled)
        return; // nothing is playing
    setButtons(true, false);
    m_playerPaused = true;
    (void)m_device.pause(); // a closed device has nothing to pause
}

void RecordingPlayer::cmdStop_Click()
{
    m_tmMMTIMER->setEnabled(false);
    // Moving the bar while the file is still open seeks or, while it plays,
    // settles the buttons; the close comes after.
    setBarValue(0);
    setElapsed(0);
    m_device.close();
    setButtons(true, true);
    m_playerPaused = false;
}

void RecordingPlayer::tmMMTIMER_Timer()
{
    const std::optional<QString> mode = m_device.mode();
    const bool ended = !mode || modeIs(*mode, MediaPlayer::kStopped, 1016);
    if (!ended) {
        const std::int64_t positionMs = m_device.positionMs().value_or(0);
        setBarValue(ToWhole32(static_cast<double>(positionMs) / 1000.0));
        setElapsed(positionMs);
        return;
    }
    if (!m_playerPaused) {
        // A sound server that ends mid-play stops the file as its end would; the
        // journal says why, or the recording would seem cut off for no reason.
        if (const QString why = m_device.fault(); !why.isEmpty())
            m_core.LogStatus(m_core.LoadText(1603) + u' ' + m_fileName + QStringLiteral(" (") +
                             why + u')');
        cmdStop_Click();
    }
}

void RecordingPlayer::HScroll1_Change(int value)
{
    setBarValue(value);
    // Where the bar was taken to is where playing goes on.
    setElapsed(static_cast<std::int64_t>(m_bar.value) * 1000);
}

void RecordingPlayer::HScroll1_GotFocus()
{
    m_tmMMTIMER->setEnabled(false);
    (void)m_device.pause(); // nothing open: nothing to hold
    m_tmPlay->setEnabled(true);
}

void RecordingPlayer::tmPlay_Timer()
{
    m_tmPlay->setEnabled(false);
    if (m_host.moveFocusOn)
        m_host.moveFocusOn();
}

void RecordingPlayer::HScroll1_LostFocus()
{
    (void)m_device.play(); // nothing open: the next poll stops
    m_tmMMTIMER->setEnabled(true);
    // The sound goes on whoever paused it. A pause the user made before taking the
    // bar is over too: otherwise the poll would never stop the player at the end
    // and Play would stay disabled.
    if (m_playerPaused && m_device.mode().value_or(QString()).startsWith(
                              QString::fromLatin1(MediaPlayer::kPlaying))) {
        m_playerPaused = false;
        setButtons(false, true);
    }
}

void RecordingPlayer::setBarValue(int value)
{
    value = std::clamp(value, m_bar.min, std::max(m_bar.min, m_bar.max));
    if (value == m_bar.value)
        return;
    m_bar.value = value;
    emit changed();
    barMoved();
}

void RecordingPlayer::setElapsed(std::int64_t positionMs)
{
    if (m_elapsed.isEmpty() && positionMs == 0)
        return; // nothing was played yet
    const QString elapsed = QString::number(positionMs / 1000) + u's';
    if (elapsed == m_elapsed)
        return;
    m_elapsed = elapsed;
    emit changed();
}

void RecordingPlayer::barMoved()
{
    const QString mode = m_device.mode().value_or(QString());
    if (modeIs(mode, MediaPlayer::kPlaying, 1015)) {
        // The poll moved it.
        setButtons(false, true);
        return;
    }
    (void)m_device.seek(static_cast<std::int64_t>(m_bar.value) * 1000); // nothing open: no-op
}

void RecordingPlayer::setButtons(bool play, bool pause)
{
    if (play == m_playEnabled && pause == m_pauseEnabled)
        return;
    m_playEnabled = play;
    m_pauseEnabled = pause;
    emit changed();
}

bool RecordingPlayer::modeIs(const QString& mode, const char* word, int textId) const
{
    const QString english = QString::fromLatin1(word);
    if (mode.left(7) == english.left(7))
        return true;
    // The English texts are four letters and never match two characters of a word
    // that is not theirs; the Chinese tables hold two-character words there.
    const QString local = m_core.LoadText(textId);
    return mode.size() >= 2 && local.size() == 2 && mode.left(2) == local;
}
