#pragma once

#include "audio/RecordingPipeline.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/FakeWaveDevices.h"

#include <QDir>

// A Core with the recording pipeline on fake wave devices and a codec stand-in.
struct RecordingFixture : CoreFixture {
    FakeWaveDevices audio;
    FakeLineIds lines;
    FakeTrueSpeechConversion* conversion = nullptr;
    std::unique_ptr<RecordingPipeline> pipeline;
    QStringList hooks; // "drop0", "tone1"

    RecordingFixture()
    {
        core.audio = &audio;
        core.telephony = &lines;
        core.lineTable.saveFolder = home.data() + "/waveFiles/";
        core.lineTable.tempFolder = home.data() + "/tmp/";
        core.lineTable.maxRecordSeconds = 195;
        QDir().mkpath(core.lineTable.saveFolder);
        QDir().mkpath(core.lineTable.tempFolder);
        install();
    }

    void install()
    {
        auto c = std::make_unique<FakeTrueSpeechConversion>();
        conversion = c.get();
        pipeline = InstallRecording(core, std::move(c));
        core.hooks.EnableDropCall = [this](int l) { hooks << QStringLiteral("drop%1").arg(l); };
        core.hooks.ChooseGreeting = [this](int) { return core.dataFile("Greeting.wav"); };
        core.hooks.SendStarTone = [this](int l, std::uint32_t) {
            hooks << QStringLiteral("tone%1").arg(l);
        };
    }

    void start(int line, const QString& kind = "M", const QString& suffix = {})
    {
        core.lineTable.line[line].hLine = line + 1;
        core.lineTable.line[line].hCall = 50 + line;
        core.hooks.StartRecording(line, kind, suffix.startsWith(u'~') ? suffix.mid(1) : suffix);
    }
    std::uint32_t device(int line) const { return core.lineTable.line[line].hWaveIn; }
    // `count` full buffers come back, each taken by the next timChangeBuffer tick.
    void record(int line, int count)
    {
        for (int i = 0; i < count; ++i) {
            audio.returnBuffer(device(line));
            clock.advance(1);
        }
    }
    // The stop request every ending part makes.
    void stop(int line) { core.hooks.StopRecording(line); }
    QString savePath(const QString& name) const { return core.lineTable.saveFolder + name; }
    QStringList savedFiles() const
    {
        return QDir(core.lineTable.saveFolder).entryList(QDir::Files, QDir::Name);
    }
    QString capturePath(int line) const
    {
        return core.lineTable.tempFolder + "qvrt" + QString::number(line);
    }
};
