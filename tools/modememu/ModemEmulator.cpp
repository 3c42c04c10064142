/*
 * Plays a voice modem on a pseudo-terminal, so a program can talk to it as it would to a device.
 * The loop in run() hands host bytes to fromHost() and lines from standard input to order(), then
 * calls tick(), which sends whatever has come due. Host bytes are parsed as AT commands unless a
 * voice stream is open; then they are audio to decode or a request to stop. The times for rings,
 * caller ID, dial results and the end of playback are members in which -1 means nothing is
 * scheduled. Voice class, hook and stream state together decide which commands succeed.
 */
#include "tools/modememu/ModemEmulator.h"

#include "audio/PcmWaveWriter.h"
#include "telephony/modem/V253Stream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char kDle = 0x10;
constexpr char kEtx = 0x03;

// Steady rather than wall-clock time, so setting the system clock cannot shift the due times
// tick() compares with it.
std::int64_t Now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string Upper(std::string s)
{
    // toupper() is undefined for negative values, which a plain char above 0x7F can have, hence
    // the cast to unsigned char.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// Yields samples only for 16-bit mono PCM at 8000 Hz. A missing file, another format or a file
// without a data chunk gives an empty vector, which the constructor takes as the cue to synthesise
// a sound.
std::vector<std::int16_t> ReadWave(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> pcm;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return pcm;
    std::size_t pos = 12;
    bool usable = false;
    while (pos + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + pos + 4, 4);
        const char* id = bytes.data() + pos;
        // The 24 bytes are the 8-byte chunk header plus 16 bytes of format fields; the last one
        // read, the sample width, ends exactly there.
        if (std::memcmp(id, "fmt ", 4) == 0 && pos + 24 <= bytes.size()) {
            std::uint16_t tag, channels, bits;
            std::uint32_t rate;
            std::memcpy(&tag, bytes.data() + pos + 8, 2);
            std::memcpy(&channels, bytes.data() + pos + 10, 2);
            std::memcpy(&rate, bytes.data() + pos + 12, 4);
            std::memcpy(&bits, bytes.data() + pos + 22, 2);
            usable = tag == 1 && channels == 1 && rate == 8000 && bits == 16;
        } else if (std::memcmp(id, "data", 4) == 0 && usable) {
            // The size in the header may exceed what the file holds, and an odd last byte is no
            // sample: with 1000 bytes claimed and 601 left, 300 samples are read.
            const std::size_t n = std::min<std::size_t>(size, bytes.size() - pos - 8) / 2;
            pcm.resize(n);
            std::memcpy(pcm.data(), bytes.data() + pos + 8, n * 2);
            return pcm;
        }
        // RIFF chunks are padded to an even length, so a chunk of 5 bytes moves the position by 8
        // + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    return pcm;
}

// Writes under a side name and renames at the end, so whoever opens the path finds the earlier
// file or the new one, not one half written.
void WriteWave(const std::string& path, const std::vector<std::int16_t>& pcm)
{
    const std::string tmp = path + ".part";
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    const auto data = static_cast<std::uint32_t>(pcm.size() * 2);
    const QByteArray header = PcmWaveWriter::Header(8000, data);
    out.write(header.constData(), header.size());
    out.write(reinterpret_cast<const char*>(pcm.data()), data);
    // Closing flushes the buffered samples; it has to come before the rename that publishes the
    // file.
    out.close();
    std::rename(tmp.c_str(), path.c_str());
}

} // namespace

ModemEmulator::ModemEmulator(EmulatorOptions options) : m_o(std::move(options))
{
    if (!m_o.audioFile.empty())
        m_farAudio = ReadWave(m_o.audioFile);
    if (m_farAudio.empty()) {
        // A steady voice-band sound whose 8-bit samples take every value, the
        // control characters a careless terminal setting would eat included.
        m_farAudio = std::vector<std::int16_t>(8000);
        // One second of sound. Both tones complete whole cycles in it, so the loop in farSample()
        // has no jump at the wrap, and the summed peak of 15000 fits 16 bits.
        for (std::size_t i = 0; i < m_farAudio.size(); ++i)
            m_farAudio[i] =
                static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 300 * double(i) / 8000) +
                                          3000 * std::sin(2 * M_PI * 1900 * double(i) / 8000));
    }
}

ModemEmulator::~ModemEmulator()
{
    closeTerminal();
}

void ModemEmulator::log(const std::string& text)
{
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

// Used at the start and again on "replug". The slave side can be opened only after grantpt() and
// unlockpt() have succeeded.
bool ModemEmulator::openTerminal()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return false;
    const char* name = ::ptsname(m_master);
    if (!name)
        return false;
    // Kept open so the master never reads EIO between two opens of the program.
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    // Raw mode stops the terminal from echoing, translating line ends or acting on control
    // characters before the program has applied settings of its own.
    termios tio{};
    if (m_slave >= 0 && ::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::unlink(m_o.link.c_str());
    // symlink() refuses a path that exists, hence the unlink just before. The link gives the
    // program one fixed path, although the terminal's own name may differ after a replug.
    if (::symlink(name, m_o.link.c_str()) != 0)
        return false;
    m_unplugged = false;
    return true;
}

void ModemEmulator::closeTerminal()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    // With -1 stored, a second call, such as the destructor's after an unplug, closes nothing.
    m_master = m_slave = -1;
}

// Returns once all bytes are written, so a host that stops reading holds up the whole loop, timed
// events included. Without a terminal the bytes are dropped.
void ModemEmulator::send(const std::string& bytes)
{
    if (m_master < 0)
        return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // A full buffer or an interrupted call is retried after waiting up to 50 ms for room; any
        // other error abandons the rest of the bytes.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        pollfd p{m_master, POLLOUT, 0};
        ::poll(&p, 1, 50);
    }
}

void ModemEmulator::result(const char* text)
{
    send(std::string("\r\n") + text + "\r\n");
}

std::vector<ModemEmulator::Format> ModemEmulator::formats() const
{
    std::vector<Format> all;
    if (m_o.family == "usr")
        all = {{1, "UNSIGNED PCM", 8, VoiceCoding::Linear8Unsigned},
               {128, "8-BIT LINEAR", 8, VoiceCoding::Linear8Unsigned},
               {129, "ADPCM", 4, VoiceCoding::ImaAdpcm},
               {131, "ULAW", 8, VoiceCoding::MuLaw},
               {132, "ALAW", 8, VoiceCoding::ALaw},
               {133, "LINEAR", 16, VoiceCoding::Linear16}};
    else
        all = {{1, "UNSIGNED PCM", 8, VoiceCoding::Linear8Unsigned},
               {129, "IMA ADPCM", 4, VoiceCoding::ImaAdpcm},
               {130, "UNSIGNED PCM", 8, VoiceCoding::Linear8Unsigned}};
    // A negative onlyFormat keeps the whole table. An id the family does not have empties it, and
    // then every +VSM= selection is refused.
    if (m_o.onlyFormat >= 0)
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [this](const Format& f) { return f.id != m_o.onlyFormat; }),
                  all.end());
    return all;
}

// Loops over the far sound without end. The position carries over from one receive stream to the
// next, so a second one continues where the first stopped. The buffer must not be empty because of
// the remainder.
std::int16_t ModemEmulator::farSample()
{
    const std::int16_t s = m_farAudio[m_farPos];
    m_farPos = (m_farPos + 1) % m_farAudio.size();
    return s;
}

// ---- host to modem ----

void ModemEmulator::fromHost(const char* data, long size)
{
    if (m_dtrLow)
        return; // deaf while the host holds DTR low
    // Handled byte by byte because one read can span a change of state: what follows the DLE ETX
    // of a playback is already the next command.
    for (long i = 0; i < size; ++i) {
        const char c = data[i];
        if (m_stream == Stream::Tx) {
            std::vector<std::int16_t> pcm;
            // The pending flag is a member, so a DLE and its code are still paired when they
            // arrive in two separate reads.
            if (m_dlePending) {
                m_dlePending = false;
                if (c == kDle)
                    m_txDecoder.decode(&c, 1, pcm);
                else if (c == 0x1A) {
                    // This one code stands for two data bytes of 0x10, where a doubled DLE stands
                    // for one.
                    const char two[] = {kDle, kDle};
                    m_txDecoder.decode(two, 2, pcm);
                } else if (c == kEtx) {
                    // Answered once what is buffered has played.
                    m_okAt = std::max(Now(), m_streamStart + m_txSamples / 8);
                    // At 8 samples per ms, 16000 samples begun at 1000 finish at 3000, so OK is
                    // due then; if the host ends the stream only at 3500, it is due at once. The
                    // stream is closed already, so further bytes are read as commands.
                    m_stream = Stream::None;
                }
            } else if (c == kDle) {
                m_dlePending = true;
            } else {
                m_txDecoder.decode(&c, 1, pcm);
            }
            // Counts decoded samples, not bytes, so the playing time comes out right for 4-bit,
            // 8-bit and 16-bit codings alike.
            m_txSamples += static_cast<std::int64_t>(pcm.size());
            m_heard.insert(m_heard.end(), pcm.begin(), pcm.end());
            continue;
        }
        if (m_stream == Stream::Rx) {
            if (m_dlePending) {
                m_dlePending = false;
                // With stuckReceive the stop request is logged but not obeyed: audio goes on and
                // no result is sent.
                if ((c == '!' || c == '^' || c == 0x1B) && m_o.stuckReceive) {
                    log("stuck");
                } else if (c == '!' || c == '^' || c == 0x1B) {
                    m_stream = Stream::None;
                    // DLE ETX closes the audio before the result, so the host can tell OK from
                    // sample bytes.
                    send(std::string(1, kDle) + kEtx);
                    result("OK");
                    log("stopped receive");
                }
            } else if (c == kDle) {
                m_dlePending = true;
            }
            continue;
        }
        commandByte(c);
    }
}

// Echoes the byte first, then collects up to a carriage return. Line feeds are skipped, and once
// 81 characters are held the rest of the line is dropped.
void ModemEmulator::commandByte(char c)
{
    if (m_echo)
        send(std::string(1, c));
    if (c == '\r') {
        const std::string line = m_cmd;
        m_cmd.clear();
        execute(line);
        return;
    }
    if (c == '\n' || m_cmd.size() > 80)
        return;
    m_cmd.push_back(c);
}

// One line may hold several commands: "ATE0+FCLASS=8;+VLS=1" runs E0, +FCLASS=8 and +VLS=1 and
// gets a single reply. The first refusal answers ERROR and skips the rest, but what ran before it
// keeps its effect.
void ModemEmulator::execute(const std::string& raw)
{
    std::string line = raw;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n'))
        line.pop_back();
    const std::string upper = Upper(line);
    if (!StartsWith(upper, "AT"))
        return; // not a command: a real modem says nothing either
    log("< " + line);
    const std::string body = upper.substr(2);
    // The hang-up gets no reply at all and the line stays off hook. Dropping DTR still hangs up,
    // since watchDtr() does not come through here.
    if (m_o.stuckOffHook && m_offHook &&
        (StartsWith(body, "H") || body.find("+VLS=0") != std::string::npos)) {
        log("stuck");
        return;
    }
    std::size_t i = 0;
    bool deferred = false;
    while (i < body.size()) {
        const char c = body[i];
        if (c == ';' || c == ' ') {
            ++i;
            continue;
        }
        if (c == '+' || c == '-') {
            // An extended command runs to the next semicolon, as its arguments may hold commas,
            // quotes and digits.
            std::size_t end = body.find(';', i);
            if (end == std::string::npos)
                end = body.size();
            if (!executeOne(body.substr(i, end - i))) {
                result("ERROR");
                return;
            }
            i = end;
            continue;
        }
        if (c == 'D') {
            const std::string number = body.substr(i + 1);
            if (!executeOne("D" + number)) {
                result("ERROR");
                return;
            }
            // Dialling takes the rest of the line as the number, and its result comes later from
            // tick().
            deferred = true;
            break;
        }
        // A basic command: one letter, maybe '=' or '?', then digits.
        std::size_t j = i + 1;
        if (c == 'S') {
            while (j < body.size() && (std::isdigit(static_cast<unsigned char>(body[j])) ||
                                       body[j] == '=' || body[j] == '?'))
                ++j;
        } else {
            while (j < body.size() && std::isdigit(static_cast<unsigned char>(body[j])))
                ++j;
        }
        if (!executeOne(body.substr(i, j - i))) {
            result("ERROR");
            return;
        }
        i = j;
    }
    // A line that opened a stream is answered with CONNECT. While the OK for a finished playback
    // is still due, a line gets no OK of its own here.
    if (!deferred && m_stream == Stream::None && m_okAt < 0)
        result("OK");
    else if (!deferred && m_stream != Stream::None)
        result("CONNECT");
}

// Carries out one command, already in upper case and not empty; false makes execute() answer
// ERROR. The order of the tests matters: the class and caller ID commands come before the check
// that demands voice mode.
bool ModemEmulator::executeOne(const std::string& cmd)
{
    const bool usr = m_o.family == "usr";
    auto info = [this](const std::string& text) { send("\r\n" + text + "\r\n"); };
    if (cmd == "Z") {
        m_echo = true;
        m_class = 0;
        m_cidOn = false;
        m_offHook = false;
        return true;
    }
    if (cmd == "E0" || cmd == "E" || cmd == "E1") {
        m_echo = cmd == "E1";
        return true;
    }
    // V0 asks for numeric results, which result() has no form for, so it falls through to the
    // refusal at the end.
    if (cmd[0] == 'V' && cmd.size() <= 2 && cmd != "V0")
        return true;
    if (cmd[0] == 'Q' || cmd[0] == 'S' || cmd[0] == '&' || cmd == "L" || cmd[0] == 'M')
        return true;
    if (cmd == "I" || cmd == "I0") {
        info(usr ? "5601" : "56000");
        return true;
    }
    if (cmd == "I3") {
        info(usr ? "U.S. Robotics 56K Voice USB" : "CX93001-EIS_V0.2002-V92");
        return true;
    }
    if (cmd == "H" || cmd == "H0") {
        onHook();
        // The next voice command then fails until the host sends +FCLASS=8 again.
        if (usr)
            m_class = 0; // this family leaves voice mode when it hangs up
        return true;
    }
    if (cmd[0] == 'D') {
        const std::string number = cmd.substr(1);
        for (char d : number)
            if (!std::strchr("0123456789*#ABCD,WPT+;", d))
                return false;
        log("dialled " + number);
        m_offHook = true;
        const std::int64_t now = Now();
        if (m_dialOutcome == "busy") {
            m_dialResult = "BUSY";
            m_dialDue = now + 1000;
        } else if (m_dialOutcome == "noanswer") {
            m_dialResult = "NO ANSWER";
            m_dialDue = now + 3000;
        } else {
            m_dialResult = "OK";
            m_dialDue = now + 1500;
        }
        // A "dial" order applies to one call only; the one after it is answered again.
        m_dialOutcome = "answer";
        return true;
    }
    if (cmd == "+FCLASS=?") {
        info(usr ? "0,1,2.0,8" : "0,1,1.0,2,8");
        return true;
    }
    if (cmd == "+FCLASS=8" || cmd == "+FCLASS=0" || cmd == "+FCLASS=1") {
        m_class = cmd.back() - '0';
        return true;
    }
    if (cmd == "+FCLASS?") {
        info(std::to_string(m_class));
        return true;
    }
    if (StartsWith(cmd, "+VCID=")) {
        if (m_o.errorOptional)
            return false;
        m_cidOn = cmd != "+VCID=0";
        return true;
    }
    if (StartsWith(cmd, "+IFC"))
        return usr;
    // Nothing below is reached without class 8. +VCID is handled above because it works outside
    // voice mode too.
    if (!StartsWith(cmd, "+V"))
        return false;
    // Voice commands need voice mode.
    if (m_class != 8)
        return false;
    if (cmd == "+VSM=?") {
        for (const Format& f : formats()) {
            std::ostringstream line;
            line << (usr ? "" : "+VSM: ") << f.id << ",\"" << f.name << "\"," << f.bits
                 << ",0,8000,0,0";
            info(line.str());
        }
        return true;
    }
    if (StartsWith(cmd, "+VSM=")) {
        int id = 0, rate = 0;
        char rest[16] = {0};
        // "+VSM=129,8000,0,0" gives id 129, rate 8000 and the rest ",0,0", so n is 3.
        // "+VSM=129,8000" gives n = 2, which only the usr family accepts.
        const int n = std::sscanf(cmd.c_str() + 5, "%d,%d%15s", &id, &rate, rest);
        // This family wants the silence fields spelled out.
        if (n < 2 || rate != 8000 || (!usr && n < 3))
            return false;
        for (const Format& f : formats()) {
            if (f.id == id) {
                // Takes effect at the next +VRX or +VTX, where the encoder and decoder are built
                // from the coding.
                m_format = id;
                m_coding = f.coding;
                return true;
            }
        }
        return false;
    }
    if (StartsWith(cmd, "+VSD=") || StartsWith(cmd, "+VIT="))
        return !m_o.errorOptional;
    if (StartsWith(cmd, "+VLS=")) {
        const int label = std::atoi(cmd.c_str() + 5);
        if (label == 0) {
            onHook();
        } else {
            m_offHook = true;
            // Going off hook ends the ringing and drops a caller ID not yet sent: if it is due 500
            // ms after the first ring and the host answers after 300 ms, it never goes out.
            m_ringsLeft = 0;
            m_nextRing = -1;
            m_cidAt = -1;
            m_ringNumber = 0;
            log("off-hook");
            // The click of its own relay taken for a dial tone.
            if (m_o.falseDialTone)
                m_pendingEvents.push_back({Now() + 150, "d"});
        }
        return true;
    }
    if (cmd == "+VRX" || cmd == "+VTX") {
        // No stream can start on hook, whether the host never picked up or a failed dial put the
        // line back.
        if (!m_offHook)
            return false;
        m_stream = cmd == "+VRX" ? Stream::Rx : Stream::Tx;
        // The start time and the counters form the clock of the new stream. Fresh codecs keep
        // state such as an ADPCM predictor from leaking over from the stream before.
        m_streamStart = Now();
        m_samplesSent = 0;
        m_txSamples = 0;
        m_dlePending = false;
        m_txDecoder = VoiceDecoder(m_coding);
        m_rxEncoder = VoiceEncoder(m_coding);
        log(cmd == "+VRX" ? "receive" : "transmit");
        // Its own playback heard back and taken for a dial tone.
        if (m_o.falseDialTone && m_stream == Stream::Tx)
            m_pendingEvents.push_back({m_streamStart + 200, "d"});
        return true;
    }
    if (StartsWith(cmd, "+VTS=")) {
        log("tone " + cmd.substr(5));
        return true;
    }
    return StartsWith(cmd, "+VGR") || StartsWith(cmd, "+VGT") || StartsWith(cmd, "+VNH") ||
           StartsWith(cmd, "+VRA") || StartsWith(cmd, "+VRN") || StartsWith(cmd, "+VDR");
}

// The common end of a call for H, +VLS=0 and a DTR drop. The stream is closed first, so the host
// gets its DLE ETX before any result.
void ModemEmulator::onHook()
{
    if (m_stream != Stream::None)
        endStreams(nullptr);
    if (m_offHook)
        log("on-hook");
    m_offHook = false;
    m_stalled = false;
    m_pendingEvents.clear();
    // Keeps a dial result still due from reaching the host after it has hung up.
    m_dialDue = -1;
    writeHeard();
}

// Null leaves the result to the caller: after a hang-up command execute() sends the OK itself.
void ModemEmulator::endStreams(const char* resultText)
{
    if (m_stream == Stream::Rx)
        send(std::string(1, kDle) + kEtx);
    m_stream = Stream::None;
    if (resultText)
        result(resultText);
}

void ModemEmulator::writeHeard()
{
    if (m_o.heardFile.empty() || m_heard.empty())
        return;
    // m_heard is not emptied, so each hang-up rewrites the file with everything played since the
    // start.
    WriteWave(m_o.heardFile, m_heard);
    log("heard " + std::to_string(m_heard.size()));
}

// A speed of 0 on the terminal is how the host drops DTR here; the modem hangs
// up and, like the usr family after any hang-up, leaves voice mode.
void ModemEmulator::watchDtr()
{
    // Terminal settings belong to the terminal, not to one descriptor, so the slave kept open here
    // shows the speed the program set on its own.
    termios tio{};
    if (m_slave < 0 || ::tcgetattr(m_slave, &tio) != 0)
        return;
    const bool low = ::cfgetospeed(&tio) == B0;
    if (low == m_dtrLow)
        return;
    m_dtrLow = low;
    if (!low) {
        log("dtr raised");
        return;
    }
    log("dtr dropped");
    onHook();
    m_class = 0;
    // Drops the half-typed command and the OK still due, so neither carries over to the time after
    // DTR is raised.
    m_cmd.clear();
    m_okAt = -1;
}

// ---- the line ----

void ModemEmulator::order(const std::string& line)
{
    std::istringstream in(line);
    std::string what;
    in >> what;
    const std::int64_t now = Now();
    const bool framed = m_o.family == "conexant";
    if (what == "ring") {
        // "ring 2 4000 5550100 FRONT DESK" rings twice, 4000 ms apart, with that number and name.
        // A bare "ring" keeps the defaults: one ring and no caller ID.
        int count = 1, interval = 6000;
        in >> count >> interval;
        m_cidNumber.clear();
        m_cidName.clear();
        in >> m_cidNumber;
        std::getline(in, m_cidName);
        if (!m_cidName.empty() && m_cidName[0] == ' ')
            m_cidName.erase(0, 1);
        m_ringsLeft = count;
        m_ringInterval = interval;
        m_ringNumber = 0;
        m_nextRing = now;
    } else if (what == "keys") {
        std::string digits;
        in >> digits;
        std::int64_t at = now;
        for (char d : digits) {
            if (framed) {
                // Start, the key repeated while held, end.
                m_pendingEvents.push_back({at, std::string(1, '/')});
                m_pendingEvents.push_back({at, std::string(1, d)});
                m_pendingEvents.push_back({at + 70, std::string(1, d)});
                m_pendingEvents.push_back({at + 140, std::string(1, '~')});
            } else {
                m_pendingEvents.push_back({at, std::string(1, d)});
            }
            // The last event of a key is at +140, so the queue stays in time order. tick() looks
            // only at the front, so an event waits behind those queued earlier.
            at += 300;
        }
    } else if (what == "hangup") {
        std::string how;
        in >> how;
        const char code = how == "busy" ? 'b' : how == "dialtone" ? 'd' : how == "loop" ? 'l' : 's';
        // Silence from here on, or the exchange's dial tone; the modem reports the
        // tone after it recognised it, and a dial tone again every 3 s while it lasts.
        m_farAudio = std::vector<std::int16_t>(8000);
        if (how == "dialtone")
            for (std::size_t i = 0; i < m_farAudio.size(); ++i)
                m_farAudio[i] =
                    static_cast<std::int16_t>(4000 * std::sin(2 * M_PI * 350 * double(i) / 8000) +
                                              4000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
        // The old position may lie beyond the end of the new one-second buffer.
        m_farPos = 0;
        // The dial tone is reported 300, 3300, 6300 and 9300 ms from now, the other endings once.
        const int reports = how == "dialtone" ? 4 : 1;
        // With errorOptional set, "silence" brings no report at all and the host has to notice the
        // end from the audio.
        if (how != "silence" || !m_o.errorOptional)
            for (int k = 0; k < reports; ++k)
                m_pendingEvents.push_back({now + 300 + 3000 * k, std::string(1, code)});
    } else if (what == "pickup") {
        m_ringsLeft = 0;
        m_nextRing = -1;
        if (framed)
            send(std::string(1, kDle) + 'P');
    } else if (what == "stall") {
        // Only received audio stops; commands are still answered. Hanging up ends the stall.
        m_stalled = true;
    } else if (what == "garbage") {
        send("\r\n\x01\xfe\x7f#~?junk\xff\x11\x13\r\n");
    } else if (what == "unplug") {
        closeTerminal();
        ::unlink(m_o.link.c_str());
        m_unplugged = true;
        m_stream = Stream::None;
        m_offHook = false;
        m_class = 0;
        m_echo = true;
        log("unplugged");
    } else if (what == "replug") {
        // Only after an unplug, since opening a second terminal would lose the descriptors of the
        // first.
        if (m_unplugged && openTerminal())
            log("replugged");
    } else if (what == "dial") {
        in >> m_dialOutcome;
        log("next dial " + m_dialOutcome);
    } else if (what == "quit") {
        m_quit = true;
    }
}

void ModemEmulator::streamAudio(std::int64_t now)
{
    if (m_stream != Stream::Rx || m_stalled)
        return;
    // Paced by the time since the start, 8 samples per ms, in blocks of 160 or 20 ms. After 50 ms
    // 400 samples are due and two blocks go out; the other 80 wait. A late tick catches up, so the
    // rate does not drift.
    const std::int64_t due = (now - m_streamStart) * 8;
    std::string out;
    while (m_samplesSent + 160 <= due) {
        std::int16_t chunk[160];
        for (auto& s : chunk)
            s = farSample();
        QByteArray encoded;
        m_rxEncoder.encode(chunk, 160, encoded);
        // Shielding comes after encoding because the host looks for DLE in the encoded bytes, not
        // in the samples.
        const QByteArray shielded = v253::ShieldAudio(encoded);
        out.append(shielded.constData(), static_cast<std::size_t>(shielded.size()));
        m_samplesSent += 160;
    }
    if (!out.empty())
        send(out);
}

void ModemEmulator::tick()
{
    const std::int64_t now = Now();
    if (m_unplugged)
        return;
    // Comes first, so a hang-up by DTR clears the queued events before this tick could send them.
    watchDtr();
    if (m_nextRing >= 0 && now >= m_nextRing && !m_offHook) {
        if (m_o.family == "conexant" && m_class == 8)
            send(std::string(1, kDle) + 'R');
        else
            result("RING");
        ++m_ringNumber;
        // With the monotonic time it went out, for delay measurements.
        log("ring " + std::to_string(m_ringNumber) + " " + std::to_string(now));
        // Caller ID must have been switched on before the first ring; turning it on later has no
        // effect on this call.
        if (m_ringNumber == 1 && !m_cidNumber.empty() && m_cidOn)
            m_cidAt = now + 500;
        // Counts down after each ring: a count of 3 leaves 2, then 1, then 0, which ends the
        // ringing after the third.
        m_nextRing = --m_ringsLeft > 0 ? now + m_ringInterval : -1;
    }
    if (m_cidAt >= 0 && now >= m_cidAt) {
        m_cidAt = -1;
        if (m_o.unformattedCid) {
            // MDMF: date/time, number (or the reason it is absent), name.
            std::string body;
            body += '\x01';
            body += '\x08';
            body += "12151405";
            // "O" or "P" in place of a number is sent under type 4, as the reason why there is
            // none, instead of type 2.
            const bool absent = m_cidNumber == "O" || m_cidNumber == "P";
            body += absent ? '\x04' : '\x02';
            body += static_cast<char>(m_cidNumber.size());
            body += m_cidNumber;
            if (!m_cidName.empty()) {
                body += '\x07';
                body += static_cast<char>(m_cidName.size());
                body += m_cidName;
            }
            std::string packet = "\x80";
            packet += static_cast<char>(body.size());
            packet += body;
            unsigned sum = 0;
            for (char b : packet)
                sum += static_cast<unsigned char>(b);
            // Makes all bytes of the packet add up to 0 modulo 256: for a sum of 0x345 the low
            // byte 0x45 gives 0xBB, and 0x45 + 0xBB = 0x100. The outer mask turns 256 into 0 when
            // the low byte is 0.
            packet += static_cast<char>((256 - (sum & 0xFF)) & 0xFF);
            std::string hex;
            char buf[3];
            for (char b : packet) {
                // Without the cast a byte such as 0x80 could be sign-extended and no longer print
                // as two digits.
                std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(b));
                hex += buf;
            }
            result(hex.c_str());
        } else {
            const char* eq = m_o.family == "usr" ? "=" : " = ";
            std::string text = std::string("\r\nDATE") + eq + "1215\r\nTIME" + eq + "1405\r\nNMBR" +
                               eq + m_cidNumber + "\r\n";
            if (!m_cidName.empty())
                text += std::string("NAME") + eq + m_cidName + "\r\n";
            send(text);
        }
    }
    while (!m_pendingEvents.empty() && m_pendingEvents.front().first <= now) {
        // An event that comes due on hook is discarded, not kept for the next call.
        if (m_offHook)
            send(std::string(1, kDle) + m_pendingEvents.front().second);
        m_pendingEvents.pop_front();
    }
    if (m_dialDue >= 0 && now >= m_dialDue) {
        m_dialDue = -1;
        result(m_dialResult.c_str());
        // A busy or unanswered call puts the line back on hook; only OK leaves it ready for a
        // stream.
        if (m_dialResult != "OK")
            m_offHook = false;
    }
    if (m_okAt >= 0 && now >= m_okAt) {
        m_okAt = -1;
        result("OK");
        log("played " + std::to_string(m_txSamples));
    }
    streamAudio(now);
    // Noise is sent only between commands, not inside audio or a half-received line. While
    // m_nextGarbage is negative, the first pass only starts the 2500 ms interval.
    if (m_o.garbage && m_stream == Stream::None && m_cmd.empty() && now >= m_nextGarbage) {
        if (m_nextGarbage >= 0)
            send("\r\n\x02\xfe\x7fnoise\xff\r\n");
        m_nextGarbage = now + 2500;
    }
}

// Returns 1 when the terminal or its link cannot be made, and 0 after a "quit" order.
int ModemEmulator::run()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!openTerminal()) {
        std::fprintf(stderr, "cannot make the terminal or the link %s: %s\n", m_o.link.c_str(),
                     std::strerror(errno));
        return 1;
    }
    log("ready " + m_o.link);
    bool stdinOpen = true;
    while (!m_quit) {
        // poll() ignores negative descriptors, which covers both an unplugged terminal and a
        // closed standard input. The 5 ms limit keeps tick() running when nothing arrives.
        pollfd fds[2] = {{m_master, POLLIN, 0}, {stdinOpen ? 0 : -1, POLLIN, 0}};
        ::poll(fds, 2, 5);
        if (m_master >= 0 && (fds[0].revents & POLLIN)) {
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                fromHost(buffer, n);
        }
        // A closed pipe may report only POLLHUP; reading then returns 0 and takes standard input
        // out of the poll, which would otherwise return at once each time.
        if (stdinOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buffer[512];
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n <= 0) {
                stdinOpen = false; // driven by nobody: runs until killed
            } else {
                // An order may arrive in pieces, so text is kept until its newline; a last line
                // without one is not carried out.
                m_stdinLine.append(buffer, static_cast<std::size_t>(n));
                std::size_t nl;
                while ((nl = m_stdinLine.find('\n')) != std::string::npos) {
                    const std::string line = m_stdinLine.substr(0, nl);
                    m_stdinLine.erase(0, nl + 1);
                    order(line);
                }
            }
        }
        tick();
    }
    // Saves what was played when "quit" arrives in the middle of a call, before any hang-up has
    // written it.
    writeHeard();
    ::unlink(m_o.link.c_str());
    return 0;
}
