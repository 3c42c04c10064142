/*
 * Drives the simulated wave devices of a telephone line through whole calls on a fake clock, and
 * checks which samples move and at which millisecond. A capture test rings and answers a call,
 * opens the device belonging to that call, queues prepared buffers and starts; the callback logs
 * each event with its time. Sound is compared with a known pattern, so the position in the far
 * end's voice can be read from what was recorded. Playback is tested the other way round, through
 * the call record of what the far end heard. Time moves only with clock.advance(), so the expected
 * times are exact.
 */
#include "audio/AudioFileDecoder.h"
#include "tests/support/SimHarness.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestWave.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tapi;
using namespace wave;

namespace {

// Gives -15000 for index 0, -7081 for 1, 838 for 2 and so on, within -15000 to 14999. 7919 and
// 30000 share no factor, so no value repeats within 30000 samples, and a capture that slips by
// even one sample no longer matches.
std::vector<std::int16_t> Pattern(std::size_t count)
{
    std::vector<std::int16_t> v(count);
    for (std::size_t i = 0; i < count; ++i)
        v[i] = static_cast<std::int16_t>((i * 7919) % 30000) - 15000;
    return v;
}

// Copies as much as was recorded, not the whole buffer, so a part buffer gives a shorter vector.
// The copy also stays valid when the buffer is queued again.
std::vector<std::int16_t> Samples(const WaveHeader& h)
{
    std::vector<std::int16_t> v(h.bytesRecorded / 2);
    std::memcpy(v.data(), h.data, h.bytesRecorded);
    return v;
}

// The caller must keep from + count within v.size(); nothing is checked here.
std::vector<std::int16_t> Slice(const std::vector<std::int16_t>& v, std::size_t from,
                                std::size_t count)
{
    return {v.begin() + static_cast<std::ptrdiff_t>(from),
            v.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// A call on line 0 connected at `connectAt`, with the capture's buffers.
struct CaptureRig {
    SimHarness h;
    std::uint32_t hCall = 0;
    std::uint32_t hWaveIn = 0;
    // 20000 bytes are 10000 samples of 16 bits, which is 1250 ms at 8 kHz.
    std::vector<char> memory[2] = {std::vector<char>(20000), std::vector<char>(20000)};
    WaveHeader headers[2];
    QStringList events;

    // Must run before openCapture(), which looks up the device through hCall. A failed ASSERT
    // leaves just this helper, not the test that called it.
    void connect()
    {
        h.open(0);
        EXPECT_TRUE(h.lines.ring(0, 3, 4000));
        h.clock.advance(1);
        hCall = h.lines.currentCall(0);
        ASSERT_EQ(h.lines.lineAnswer(hCall), 0);
    }
    void openCapture()
    {
        // Starts at a value that is no device, so the 0 checked below must have been written by
        // lineGetID.
        std::int32_t id = -5;
        ASSERT_EQ(h.lines.lineGetID(0, hCall, LINECALLSELECT_CALL, "wave/in", id), 0);
        ASSERT_EQ(id, 0);
        ASSERT_EQ(h.lines.waveInOpen(hWaveIn, id, WaveFormat{},
                                     [this](std::uint32_t, std::uint32_t msg, WaveHeader* hdr) {
                                         // Builds entries such as "data:0:20000@2250": kind,
                                         // buffer index, recorded bytes, time. Open and close come
                                         // without a header and are logged as "open@1000". The
                                         // buffer is told by its address, so the rig must stay
                                         // where it is while the device is open.
                                         QString e = msg == WIM_DATA    ? "data"
                                                     : msg == WIM_CLOSE ? "close"
                                                     : msg == WIM_OPEN  ? "open"
                                                                        : "other";
                                         if (hdr)
                                             e += QStringLiteral(":%1:%2")
                                                      .arg(hdr == &headers[0] ? 0 : 1)
                                                      .arg(hdr->bytesRecorded);
                                         events << e + u'@' + QString::number(h.clock.nowMs());
                                     }),
                  0);
        for (int i = 0; i < 2; ++i) {
            headers[i].data = memory[i].data();
            headers[i].bufferLength = 20000;
            // A buffer has to be prepared once before it can be queued; it may then be queued
            // again and again.
            ASSERT_EQ(h.lines.waveInPrepareHeader(hWaveIn, &headers[i]), 0);
        }
    }
};

} // namespace

TEST(SimAudio, DecodesAWaveFileToTheLineFormat)
{
    QTemporaryDir dir;
    const auto samples = Pattern(12000);
    WriteTestWave(dir.filePath("line.wav"), 8000, 1, samples);
    const ResultOr<std::vector<std::int16_t>> line = DecodeToPcm8kMono(dir.filePath("line.wav"));
    ASSERT_TRUE(line) << line.error().toStdString();
    // The file already has the line's rate and channel count, so the samples must come through bit
    // for bit.
    EXPECT_EQ(line.value(), samples);

    // 16 kHz stereo: half as many samples come out, one channel.
    std::vector<std::int16_t> stereo(32000);
    // Samples are interleaved: even places are the left channel at 3000, odd ones the right at
    // 1000, and their mean is 2000.
    for (std::size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = static_cast<std::int16_t>(i % 2 ? 1000 : 3000);
    WriteTestWave(dir.filePath("wide.wav"), 16000, 2, stereo);
    const ResultOr<std::vector<std::int16_t>> wide = DecodeToPcm8kMono(dir.filePath("wide.wav"));
    ASSERT_TRUE(wide);
    // 32000 values are 16000 stereo frames, one second, hence about 8000 samples out. The 40
    // samples of slack are 5 ms for the resampler's ends.
    EXPECT_NEAR(double(wide.value().size()), 8000.0, 40.0);
    EXPECT_NEAR(wide.value()[4000], 2000, 300); // both channels mixed

    const ResultOr<std::vector<std::int16_t>> missing =
        DecodeToPcm8kMono(dir.filePath("missing.wav"));
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains("missing.wav"));
    // The file exists but has no wave header, so this fails in the decoding and not in the
    // opening.
    WriteAll(dir.filePath("junk.wav"), QByteArray(100, 'x'));
    EXPECT_FALSE(DecodeToPcm8kMono(dir.filePath("junk.wav")));
}

TEST(SimAudio, CaptureReturnsFullBuffersEvery1250MsWithTheFarEndsVoice)
{
    CaptureRig r;
    const auto voice = std::make_shared<std::vector<std::int16_t>>(Pattern(40000));
    EXPECT_TRUE(r.h.lines.farEndAudio(0, voice)); // no call yet: kept for the next one
    r.h.clock.advance(999);                       // the far end speaks from the connection on
    r.connect();
    const std::int64_t t0 = r.h.clock.nowMs();
    r.openCapture();
    ASSERT_EQ(r.h.lines.waveInAddBuffer(r.hWaveIn, &r.headers[0]), 0);
    ASSERT_EQ(r.h.lines.waveInAddBuffer(r.hWaveIn, &r.headers[1]), 0);
    ASSERT_EQ(r.h.lines.waveInStart(r.hWaveIn), 0);
    // Exactly two buffers of 1250 ms, so the second one falls due at the very end of this step.
    r.h.clock.advance(2500);
    EXPECT_EQ(r.events, (QStringList{"open@1000", QStringLiteral("data:0:20000@%1").arg(t0 + 1250),
                                     QStringLiteral("data:1:20000@%1").arg(t0 + 2500)}));
    EXPECT_EQ(Samples(r.headers[0]), Slice(*voice, 0, 10000));
    EXPECT_EQ(Samples(r.headers[1]), Slice(*voice, 10000, 10000));
    // Done set and in-queue cleared mean the buffer belongs to the program again and may be
    // queued.
    EXPECT_TRUE(r.headers[0].flags & WHDR_DONE);
    EXPECT_FALSE(r.headers[0].flags & WHDR_INQUEUE);

    // Queued again straight away, buffer 0 carries on where buffer 1 stopped.
    ASSERT_EQ(r.h.lines.waveInAddBuffer(r.hWaveIn, &r.headers[0]), 0);
    r.h.clock.advance(1250);
    EXPECT_EQ(Samples(r.headers[0]), Slice(*voice, 20000, 10000));
}

TEST(SimAudio, SoundWaitsInTheDeviceWhileTheNextBufferComesLate)
{
    CaptureRig r;
    const auto voice = std::make_shared<std::vector<std::int16_t>>(Pattern(80000));
    EXPECT_TRUE(r.h.lines.farEndAudio(0, voice));
    r.connect();
    r.openCapture();
    // One buffer with the device at a time, the next one queued when the last
    // came back: the few milliseconds between must not cost any sound.
    ASSERT_EQ(r.h.lines.waveInAddBuffer(r.hWaveIn, &r.headers[0]), 0);
    ASSERT_EQ(r.h.lines.waveInStart(r.hWaveIn), 0);
    // The first buffer is full at 1250 ms. The 3 ms after it, 24 samples, have no buffer to go to
    // and are held by the device.
    r.h.clock.advance(1250 + 3);
    ASSERT_EQ(r.h.lines.waveInAddBuffer(r.hWaveIn, &r.headers[1]), 0);
    r.h.clock.advance(1250);
    EXPECT_EQ(Samples(r.headers[0]), Slice(*voice, 0, 10000));
    EXPECT_EQ(Samples(r.headers[1]), Slice(*voice, 10000, 10000));

    // Queued far too late, only the device's last half second is still there.
    r.h.clock.advance(2000);
    // Taken before queueing, because the device counts its held sound back from this moment.
    const std::int64_t requeuedMs = r.h.clock.nowMs();
    ASSERT_EQ(r.h.lines.waveInAddBuffer(r.hWaveIn, &r.headers[0]), 0);
    r.h.clock.advance(1250);
    const std::int64_t connectedMs = r.h.lines.findCall(r.hCall)->connectedAtMs;
    // There are 8 samples to a millisecond of voice since the connection. Here the buffer is
    // queued at 4504 ms and the call connected at 1 ms, so with a hold of 500 ms the first sample
    // is (4504 - 500 - 1) * 8 = 32024.
    const std::int64_t first = (requeuedMs - SimLines::kWaveInHoldMs - connectedMs) * 8;
    EXPECT_EQ(Samples(r.headers[0]), Slice(*voice, static_cast<std::size_t>(first), 10000));
}

TEST(SimAudio, ResetReturnsThePartBufferAtOnceAndCloseReportsWimClose)
{
    CaptureRig r;
    r.connect();
    r.openCapture();
    r.h.lines.waveInAddBuffer(r.hWaveIn, &r.headers[0]);
    r.h.lines.waveInAddBuffer(r.hWaveIn, &r.headers[1]);
    r.h.lines.waveInStart(r.hWaveIn);
    // Buffer 0 comes back full at 1251 ms and buffer 1 has 400 ms in it when the reset arrives at
    // 1651 ms.
    r.h.clock.advance(1250 + 400);
    // Drops the open event and the full buffer, so just what the reset and the close cause is
    // compared.
    r.events.clear();
    ASSERT_EQ(r.h.lines.waveInReset(r.hWaveIn), 0);
    EXPECT_EQ(r.h.lines.waveInClose(r.hWaveIn), 0) << "nothing is left with the device";
    // Delivers what is due now without moving time; both entries therefore carry 1651, the buffer
    // ahead of the close.
    r.h.clock.advance(0);
    // 400 ms of 8 kHz 16-bit sound is 6400 bytes.
    EXPECT_EQ(r.events, (QStringList{"data:1:6400@1651", "close@1651"}));
    // The close has ended the handle, so even tidying up a header through it is refused.
    EXPECT_EQ(r.h.lines.waveInUnprepareHeader(r.hWaveIn, &r.headers[0]), MMSYSERR_INVALHANDLE);
}

TEST(SimAudio, DeviceRulesOfTheCapture)
{
    CaptureRig r;
    r.connect();
    r.openCapture();
    std::uint32_t other = 0;
    // The rig already has device 0 open for capture, and a second opener is turned away.
    EXPECT_EQ(r.h.lines.waveInOpen(other, 0, WaveFormat{}, nullptr), MMSYSERR_ALLOCATED);
    WaveFormat wide;
    wide.samplesPerSec = 16000;
    EXPECT_EQ(r.h.lines.waveInOpen(other, 0, wide, nullptr), WAVERR_BADFORMAT)
        << "the format is checked before the device is found taken";
    // The mapper is no line's device, as on modems and SIP accounts.
    EXPECT_EQ(r.h.lines.waveInOpen(other, WAVE_MAPPER, WaveFormat{}, nullptr),
              MMSYSERR_BADDEVICEID);
    EXPECT_EQ(r.h.lines.waveOutOpen(other, WAVE_MAPPER, WaveFormat{}, nullptr),
              MMSYSERR_BADDEVICEID);
    EXPECT_EQ(r.h.lines.waveInOpen(other, 7, WaveFormat{}, nullptr), MMSYSERR_BADDEVICEID);

    // All flags are zero because this header never went through waveInPrepareHeader.
    WaveHeader unprepared{r.memory[0].data(), 20000, 0, 0};
    EXPECT_EQ(r.h.lines.waveInAddBuffer(r.hWaveIn, &unprepared), WAVERR_UNPREPARED);
    // From here buffer 0 is with the device, although the capture has not been started. That alone
    // blocks queueing it twice, unpreparing it and closing the device.
    r.h.lines.waveInAddBuffer(r.hWaveIn, &r.headers[0]);
    EXPECT_EQ(r.h.lines.waveInAddBuffer(r.hWaveIn, &r.headers[0]), WAVERR_STILLPLAYING);
    EXPECT_EQ(r.h.lines.waveInUnprepareHeader(r.hWaveIn, &r.headers[0]), WAVERR_STILLPLAYING);
    EXPECT_EQ(r.h.lines.waveInClose(r.hWaveIn), WAVERR_STILLPLAYING);

    // Makes the next waveInStart on device 0 return -7, once, to show that wave operations take
    // injected failures too.
    r.h.lines.failOperation("waveInStart", -7, 0, 1);
    EXPECT_EQ(r.h.lines.waveInStart(r.hWaveIn), -7);
}

TEST(SimAudio, CaptureAfterTheHangupIsSilence)
{
    CaptureRig r;
    EXPECT_TRUE(
        r.h.lines.farEndAudio(0, std::make_shared<std::vector<std::int16_t>>(Pattern(40000))));
    r.connect();
    r.openCapture();
    r.h.lines.waveInAddBuffer(r.hWaveIn, &r.headers[0]);
    r.h.lines.waveInStart(r.hWaveIn);
    // The first 1000 ms are voice, 8000 samples. The remaining 250 ms of the buffer pass after the
    // hangup, and the buffer still fills and returns on time.
    r.h.clock.advance(1000);
    EXPECT_TRUE(r.h.lines.hangup(0));
    r.h.clock.advance(250);
    const auto got = Samples(r.headers[0]);
    ASSERT_EQ(got.size(), 10000u);
    // Sample 7999 of the pattern is -919, so the voice lasts right up to the hangup. The pattern
    // is 40000 long, so the zeros after it do not come from the voice running out.
    EXPECT_NE(got[7999], 0);
    EXPECT_TRUE(std::all_of(got.begin() + 8000, got.end(), [](std::int16_t s) { return s == 0; }));
}

TEST(SimAudio, WaveOutIsHeardInTheCallAndReturnsWhenPlayed)
{
    SimHarness h;
    h.open(0);
    EXPECT_TRUE(h.lines.ring(0, 3, 4000));
    h.clock.advance(1);
    const std::uint32_t hCall = h.lines.currentCall(0);
    h.lines.lineAnswer(hCall);
    h.clock.advance(1);
    std::int32_t id = -5;
    ASSERT_EQ(h.lines.lineGetID(0, hCall, LINECALLSELECT_CALL, "wave/out", id), 0);

    // One second of 16 kHz stereo, constant level, as a greeting might be.
    WaveFormat format{1, 2, 16000, 64000, 4, 16};
    std::vector<std::int16_t> pcm(32000, 4000);
    WaveHeader header{reinterpret_cast<char*>(pcm.data()), 64000, 0, 0};
    QStringList events;
    std::uint32_t hOut = 0;
    ASSERT_EQ(h.lines.waveOutOpen(hOut, id, format,
                                  [&](std::uint32_t, std::uint32_t msg, WaveHeader*) {
                                      events << QStringLiteral("%1@%2")
                                                    .arg(msg == WOM_DONE ? "done" : "other")
                                                    .arg(h.clock.nowMs());
                                  }),
              0);
    ASSERT_EQ(h.lines.waveOutPrepareHeader(hOut, &header), 0);
    ASSERT_EQ(h.lines.waveOutWrite(hOut, &header), 0);
    h.clock.advance(999);
    // Written at 2 ms, the buffer is due at 1002. At 1001 the log holds just the open event, which
    // this callback calls "other".
    EXPECT_EQ(events, QStringList{"other@2"});
    h.clock.advance(1);
    EXPECT_EQ(events.last(), "done@1002");
    ASSERT_EQ(h.lines.waveOutUnprepareHeader(hOut, &header), 0);
    ASSERT_EQ(h.lines.waveOutClose(hOut), 0);

    const SimCallRecord* call = h.lines.findCall(hCall);
    EXPECT_EQ(call->heardEvents, QStringList{"audio:1000"});
    // The far end hears the line's format: one second becomes about 8000 mono samples, and the
    // level stays near 4000 because both channels carry the same value.
    EXPECT_NEAR(double(call->heardPcm.size()), 8000.0, 40.0);
    EXPECT_NEAR(call->heardPcm[4000], 4000, 100);

    // A reset keeps what was played so far and returns the buffer at once.
    ASSERT_EQ(h.lines.waveOutOpen(hOut, id, format,
                                  [&](std::uint32_t, std::uint32_t msg, WaveHeader*) {
                                      if (msg == WOM_DONE)
                                          events << QStringLiteral("done@%1").arg(h.clock.nowMs());
                                  }),
              0);
    // The header was unprepared after the first playback, so it has to be prepared anew.
    h.lines.waveOutPrepareHeader(hOut, &header);
    h.lines.waveOutWrite(hOut, &header);
    h.clock.advance(300);
    // Started at 1002 ms and stopped 300 ms later, the same one-second buffer comes back at 1302,
    // and 300 ms of it are entered as heard.
    ASSERT_EQ(h.lines.waveOutReset(hOut), 0);
    h.clock.advance(0);
    EXPECT_EQ(events.last(), "done@1302");
    EXPECT_EQ(call->heardEvents, (QStringList{"audio:1000", "audio:300"}));
}

TEST(SimAudio, WaveOutRefusesWhatItCannotPlay)
{
    SimHarness h;
    std::uint32_t hOut = 0;
    // The format tag is 2, not PCM, which the output refuses.
    WaveFormat adpcm{2, 1, 8000, 4000, 256, 4};
    EXPECT_EQ(h.lines.waveOutOpen(hOut, 0, adpcm, nullptr), WAVERR_BADFORMAT);
    WaveFormat eightBit{1, 1, 11025, 11025, 1, 8};
    // Output is less strict than capture: 8-bit sound at 11025 Hz is accepted, and no call needs
    // to be up to open the device.
    EXPECT_EQ(h.lines.waveOutOpen(hOut, 0, eightBit, nullptr), 0);
    EXPECT_EQ(h.lines.waveOutOpen(hOut, 0, eightBit, nullptr), MMSYSERR_ALLOCATED);
}
