// Recordings made by the real executable on simulated lines in real time, decoded
// by libavcodec and compared with what the far end said.
#include "audio/AudioFileDecoder.h"
#include "audio/SpeechQuality.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RecordingAudio.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Measured on this pipeline at about 12 dB segmental SNR after alignment; a
// recording of the wrong audio, of silence, or one that drifts because sound is
// lost between buffers scores below 0.
constexpr double kMinSegmentalSnrDb = 5.0;
// One 30 ms TrueSpeech block may be left over when the capture closes; the rest
// is the delay between the far end's hang-up and the program's reset of the
// wave-in device.
constexpr double kMaxDurationErrorMs = 30.0 + 20.0;
// A recording may run on past the hang-up by as long as the reset of the device
// waits for the UI thread: silence, not a fault, but bounded so a capture that is
// never stopped still fails.
constexpr double kMaxOverrunMs = 250.0;

QString demoFile(const char* name)
{
    return QStringLiteral(PARLOWIN_SOURCE_DIR "/demo/") + QLatin1String(name);
}

std::vector<std::int16_t> decodeSource(const QString& path)
{
    std::vector<std::int16_t> pcm;
    QString why;
    EXPECT_TRUE(DecodeToPcm8kMono(path, &pcm, &why)) << why.toStdString();
    return pcm;
}

// A calibrated line n (rings 2000 ms apart), answered after four rings.
QByteArray calibratedSettings(const TempHome& home, int lines)
{
    QByteArray ini =
        "[Config]\nLanguage=0\nLine=1\nTime=195\nRings=4\nSaveFile=" + home.data().toUtf8() +
        "/waveFiles/\n";
    for (int n = 0; n < lines; ++n)
        ini += "Line" + QByteArray::number(n) + "=1\n";
    for (int n = 0; n < lines; ++n)
        ini += "[Line" + QByteArray::number(n) +
               "]\nParam1=2100\nParam2=2100\nParam3=2100\nParam4=2100\nParam5=2100\n"
               "Param6=2150\n";
    return ini;
}

struct Match {
    int lag = 0;
    double segmentalSnrDb = 0;
    double snrDb = 0;
    double decodedMs = 0;
    double durationErrorMs = 0;
};

// Compares a recording with the far end's speech of `call`: the far end speaks
// from its audio step or the connection, whichever is later, until it hangs up.
Match compareWithFarEnd(const QString& recording, const std::vector<std::int16_t>& speech,
                        const HeardCall& call)
{
    Match m;
    std::vector<std::int16_t> decoded;
    QString why;
    EXPECT_TRUE(DecodeRecordingWithFfmpeg(recording, decoded, &why)) << why.toStdString();
    const qint64 from = std::max(call.at("far audio"), call.at("connected"));
    const qint64 to = call.at("disconnected");
    EXPECT_GE(call.at("connected"), 0);
    EXPECT_GT(to, from);
    std::vector<std::int16_t> sent(
        speech.begin(), speech.begin() + std::min<qint64>(qint64(speech.size()),
                                                          std::max<qint64>(0, to - from) * 8));
    m.lag = AlignSpeech(sent, decoded);
    const speechquality::Figures f = speechquality::measure(sent, decoded, m.lag);
    m.segmentalSnrDb = f.segmentalSnrDb;
    m.snrDb = f.snrDb;
    m.decodedMs = double(decoded.size()) / 8.0;
    // decoded[k] is what the far end sent at from + (k - lag) / 8 ms; the last
    // decoded sample should be the moment it hung up.
    m.durationErrorMs = double(qint64(decoded.size()) - m.lag) / 8.0 - double(to - from);
    std::printf("[ measure  ] %s: %.0f ms decoded, lag %d samples, segSNR %.2f dB, SNR %.2f dB, "
                "duration error %+.1f ms\n",
                qPrintable(recording.section(u'/', -1)), m.decodedMs, m.lag, m.segmentalSnrDb,
                m.snrDb, m.durationErrorMs);
    return m;
}

void expectFaithful(const Match& m)
{
    EXPECT_GE(m.segmentalSnrDb, kMinSegmentalSnrDb);
    EXPECT_GE(m.durationErrorMs, -kMaxDurationErrorMs) << "speech lost from the recording";
    EXPECT_LE(m.durationErrorMs, kMaxOverrunMs);
}

const HeardCall* callOnLine(const std::vector<HeardCall>& calls, int line)
{
    for (const HeardCall& c : calls)
        if (c.base.endsWith(QStringLiteral("-line%1").arg(line)))
            return &c;
    return nullptr;
}

} // namespace

TEST(RecordingE2E, CallPickedUpOnAnExtensionIsRecordedAsTheFarEndSpoke)
{
    TestApplication app;
    TempHome home;
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(calibratedSettings(home, 1));
    const QString speech = demoFile("caller-speech.wav");
    // Ring 2 at 3000 ms, picked up at 3500: answered about 5100, then 20 s of speech.
    const QString script = run.writeScenario(
        "pickup.scn", "heard folder=heard\n"
                      "500 0 audio file=\"" +
                          speech.toUtf8() +
                          "\"\n"
                          "1000 0 ring count=10 interval=2000\n"
                          "1500 0 callerid number=5550123 name=\"Garden Centre\"\n"
                          "3500 0 pickup\n"
                          "25100 0 hangup\n"
                          "29000 quit\n");
    ASSERT_TRUE(run.start(script));
    ASSERT_TRUE(run.waitForExit(60000)) << run.standardError().toStdString();
    EXPECT_EQ(run.exitCode(), 0) << run.standardError().toStdString();

    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 1) << recordings.join(", ").toStdString();
    EXPECT_TRUE(recordings.front().startsWith(u'M'));
    EXPECT_EQ(IniValue(run.settingsText(), "Data", "0"), recordings.front());
    const std::vector<HeardCall> calls = ReadHeardCalls(run.heardFolder());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls.front().pcm.empty()) << "the system sends nothing into a picked-up call";
    const Match m = compareWithFarEnd(run.recordingFolder() + u'/' + recordings.front(),
                                      decodeSource(speech), calls.front());
    expectFaithful(m);
    EXPECT_GT(m.decodedMs, 19000);
}

TEST(RecordingE2E, CallAnsweredAfterFourRingsHearsTheGreetingAndTheToneThenLeavesAMessage)
{
    TestApplication app;
    TempHome home;
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(calibratedSettings(home, 1));
    const QString greeting = demoFile("Greeting.wav");
    ASSERT_TRUE(QFile::copy(greeting, home.data() + "/Greeting.wav"));
    const QString message = demoFile("message.wav");
    // Ring 4 at 7000 ms answers; 6.4 s of greeting and the tone end near 13.8 s.
    const QString script =
        run.writeScenario("answer.scn", "heard folder=heard\n"
                                        "1000 0 ring count=10 interval=2000\n"
                                        "1500 0 callerid number=5550188 name=Tom\n"
                                        "15000 0 audio file=\"" +
                                            message.toUtf8() +
                                            "\"\n"
                                            "24000 0 hangup\n"
                                            "28000 quit\n");
    ASSERT_TRUE(run.start(script));
    ASSERT_TRUE(run.waitForExit(60000)) << run.standardError().toStdString();
    EXPECT_EQ(run.exitCode(), 0) << run.standardError().toStdString();

    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 1) << recordings.join(", ").toStdString();
    EXPECT_TRUE(recordings.front().startsWith(u'A'));
    EXPECT_EQ(IniValue(run.settingsText(), "DataUnread", "0"), recordings.front());

    const std::vector<HeardCall> calls = ReadHeardCalls(run.heardFolder());
    ASSERT_EQ(calls.size(), 1u);
    const HeardCall& call = calls.front();
    EXPECT_EQ(call.at("ring 5"), -1);
    EXPECT_GE(call.at("answer"), call.at("ring 4"));

    // What the caller heard: the whole greeting, then the star tone.
    const std::vector<std::int16_t> greetingPcm = decodeSource(greeting);
    ASSERT_FALSE(greetingPcm.empty());
    ASSERT_GE(call.pcm.size(), greetingPcm.size() + 200 * 8);
    const int greetingLag = AlignSpeech(greetingPcm, call.pcm);
    const speechquality::Figures heard = speechquality::measure(greetingPcm, call.pcm, greetingLag);
    std::printf("[ measure  ] greeting heard at lag %d samples, SNR %.2f dB\n", greetingLag,
                heard.snrDb);
    EXPECT_EQ(greetingLag, 0);
    EXPECT_GE(heard.segmentalSnrDb, 30.0);
    const qint64 tone = call.at("heard tone:*");
    ASSERT_GE(tone, 0) << "the caller never heard the star tone";
    EXPECT_LT(call.lastStartingWith("heard audio:"), tone);
    const std::vector<std::int16_t> tail(call.pcm.end() - 200 * 8, call.pcm.end());
    const std::vector<double> shares = ToneShares(tail, {941, 1209, 697, 1477});
    std::printf("[ measure  ] star tone: 941 Hz %.2f, 1209 Hz %.2f of its energy\n", shares[0],
                shares[1]);
    EXPECT_GE(shares[0] + shares[1], 0.8) << "the tone is not the star key's";
    EXPECT_LT(shares[2] + shares[3], 0.05);

    const Match m = compareWithFarEnd(run.recordingFolder() + u'/' + recordings.front(),
                                      decodeSource(message), call);
    expectFaithful(m);
}

TEST(RecordingE2E, TwoLinesRecordAtOnceEachItsOwnCaller)
{
    TestApplication app;
    TempHome home;
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(calibratedSettings(home, 2));
    const QString speech0 = demoFile("caller-speech.wav");
    const QString speech1 = demoFile("message.wav");
    const QString script = run.writeScenario(
        "two.scn", "heard folder=heard\n"
                   "device 0 name=\"Simulated voice line 0\" modes=12\n"
                   "device 1 name=\"Simulated voice line 1\" modes=12\n"
                   "500 0 audio file=\"" +
                       speech0.toUtf8() + "\"\n500 1 audio file=\"" + speech1.toUtf8() +
                       "\"\n"
                       "1000 0 ring count=10 interval=2000\n"
                       "1700 1 ring count=10 interval=2000\n"
                       "3500 0 pickup\n"
                       "4200 1 pickup\n"
                       "14000 1 hangup\n"
                       "16000 0 hangup\n"
                       "20000 quit\n");
    ASSERT_TRUE(run.start(script));
    ASSERT_TRUE(run.waitForExit(60000)) << run.standardError().toStdString();
    EXPECT_EQ(run.exitCode(), 0) << run.standardError().toStdString();

    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 2) << recordings.join(", ").toStdString();
    const std::vector<HeardCall> calls = ReadHeardCalls(run.heardFolder());
    const HeardCall* call0 = callOnLine(calls, 0);
    const HeardCall* call1 = callOnLine(calls, 1);
    ASSERT_TRUE(call0 && call1);
    // Which recording is whose is told by what it holds: each matches its own
    // caller and not the other.
    const QString folder = run.recordingFolder() + u'/';
    const auto pcm0 = decodeSource(speech0);
    const auto pcm1 = decodeSource(speech1);
    const Match a0 = compareWithFarEnd(folder + recordings[0], pcm0, *call0);
    const Match a1 = compareWithFarEnd(folder + recordings[0], pcm1, *call1);
    const bool firstIsLine0 = a0.segmentalSnrDb > a1.segmentalSnrDb;
    const Match own0 = firstIsLine0 ? a0 : compareWithFarEnd(folder + recordings[1], pcm0, *call0);
    const Match own1 = firstIsLine0 ? compareWithFarEnd(folder + recordings[1], pcm1, *call1) : a1;
    const Match crossed = firstIsLine0 ? a1 : a0;
    expectFaithful(own0);
    expectFaithful(own1);
    EXPECT_LT(crossed.segmentalSnrDb, 1.0) << "a recording holds both callers";
}
