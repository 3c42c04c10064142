/*
 * Assembles the program on a watched clock and measures the path of captured sound. HandOverTap
 * sits between the program and its audio service and stamps each returned buffer; TimedEncoder
 * looks up that stamp when the line's bytes come to be encoded. WatchedProgram wires the two
 * together in start, which must succeed before the byte counts are compared.
 */
#include "tests/support/WatchedProgram.h"

#include "app/Startup.h"
#include "telephony/TelephonyFactory.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/HomeFiles.h"
#include "tests/support/RecordingAudio.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

std::int32_t HandOverTap::waveInOpen(std::uint32_t& handle, std::int32_t id, const WaveFormat& f,
                                     WaveCallbackFn cb)
{
    return inner().waveInOpen(
        handle, id, f,
        [this, cb = std::move(cb)](std::uint32_t h, std::uint32_t msg, WaveHeader* header) {
            // Stamped before the program's callback runs, because a callback that queues the next
            // buffer at once makes waveInAddBuffer read this time.
            if (msg == wave::WIM_DATA && header) {
                returnedAtMs[h] = m_clock.nowPreciseMs();
                m_waitingForBuffer[h] = true;
                bytesReturned += header->bytesRecorded;
            }
            cb(h, msg, header);
        });
}

std::int32_t HandOverTap::waveInAddBuffer(std::uint32_t h, WaveHeader* w)
{
    // Only the first buffer queued after a return is measured. Buffers queued before the first
    // return find the flag false, since the map creates missing entries that way.
    if (m_waitingForBuffer[h]) {
        m_waitingForBuffer[h] = false;
        const double late = m_clock.nowPreciseMs() - returnedAtMs[h];
        handOver.add(late);
        handOverRun.add(late);
    }
    return inner().waveInAddBuffer(h, w);
}

std::int32_t HandOverTap::waveInClose(std::uint32_t h)
{
    // Should a later open get the same handle, a stale stamp must not be measured against it.
    m_waitingForBuffer.erase(h);
    returnedAtMs.erase(h);
    return inner().waveInClose(h);
}

std::int32_t TimedEncoder::ConvertCaptureBuffer(int line, const char* pcm, std::uint32_t bytes,
                                                std::vector<std::uint8_t>& out)
{
    bytesConverted += bytes;
    if (tap && core) {
        // The line's capture handle leads to the stamp; with no stamp for it, the bytes are
        // counted but not timed.
        const auto it = tap->returnedAtMs.find(core->lineTable.line[line].hWaveIn);
        if (it != tap->returnedAtMs.end()) {
            const double late = m_clock.nowPreciseMs() - it->second;
            toEncoder.add(late);
            toEncoderRun.add(late);
        }
    }
    return m_inner.ConvertCaptureBuffer(line, pcm, bytes, out);
}

WatchedProgram::~WatchedProgram()
{
    // Skipped when start failed before making the front end, or when the program has already
    // ended.
    if (program && frontEnd && !frontEnd->ended())
        program->startup.Shutdown();
    // Torn down in reverse of start: the front end was built on the program, and the program's
    // core holds a raw pointer to the tap.
    frontEnd.reset();
    program.reset();
    tap.reset();
}

QString WatchedProgram::start(const QByteArray& settings, const QByteArray& scenario)
{
    QDir().mkpath(QFileInfo(home.settingsFile()).path());
    WriteAll(home.settingsFile(), settings);
    const QString scenarioPath = home.root() + QStringLiteral("/watched.scn");
    WriteAll(scenarioPath, scenario);
    if (!Startup::PrepareDataFolder(home.data()))
        return QStringLiteral("the data folder cannot be prepared");
    QFile::copy(DemoFile("Greeting.wav"), home.data() + QStringLiteral("/Greeting.wav"));

    TelephonyBackend backend;
    if (const Result r = CreateTelephonyBackend(clock, scenarioPath, backend); !r)
        return r.error();
    auto conversion = std::make_unique<TimedEncoder>(clock);
    // The pointer is taken before the move into the program, which leaves conversion empty.
    encoder = conversion.get();
    program = std::make_unique<Program>(clock, home.data(), home.settingsFile(), std::move(backend),
                                        std::move(conversion));
    // The tap wraps the service in use and then takes its place, before the load and the scenario,
    // so that lines opened there go through it.
    tap = std::make_unique<HandOverTap>(*program->core.audio, clock);
    program->core.audio = tap.get();
    encoder->tap = tap.get();
    encoder->core = &program->core;
    frontEnd = std::make_unique<HeadlessFrontEnd>(*program);
    if (program->startup.ProgramEntry() == Startup::Entry::LanguageWindow)
        program->core.texts.setLanguageBase(0);
    if (!program->startup.MainWindowLoad())
        return QStringLiteral("the main window's load stopped");
    program->startScenario();
    return {};
}

bool WatchedProgram::runUntilEnded(int limitMs)
{
    // A plain event loop: spinning it by hand would add its own lateness to
    // the timers it watches.
    QEventLoop loop;
    QTimer poll;
    // The end is looked for every 100 ms, so it may be noticed about that much late.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (frontEnd && frontEnd->ended())
            loop.quit();
    });
    poll.start(100);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    // The end and the time limit both quit the loop, so the program itself is asked which it was.
    return frontEnd && frontEnd->ended();
}

qint64 WatchedProgram::lostBytes() const
{
    // Bytes still waiting to be encoded count too: 48000 returned and 47520 converted give 480.
    return tap->bytesReturned - encoder->bytesConverted;
}

int WatchedProgram::decodedRecordings() const
{
    int decoded = 0;
    for (const QString& name : Recordings(home)) {
        std::vector<std::int16_t> pcm;
        // A recording that decodes without error to no samples is not counted.
        if (DecodeRecordingWithFfmpeg(RecordingFolder(home) + u'/' + name, pcm, nullptr) &&
            !pcm.empty())
            ++decoded;
    }
    return decoded;
}
