/*
 * Presents several telephony backends and their audio services as one, with the devices numbered
 * through from part to part. lineInitialize must come first: it starts the parts, gives each its
 * range of device numbers and wraps the callback so that events record which part a call belongs
 * to. Later calls find their part by device range, m_lineOwner or m_callOwner. Line and call
 * handles pass through unchanged, while wave handles carry their part in the top bits and need no
 * map. lineGetID returns combined device numbers, which openWave turns back into local ones.
 */
#include "telephony/CombinedLines.h"

#include <QStringList>

using namespace tapi;

namespace {

// A wave handle holds the part number plus one in its top 8 bits and the part's own handle below:
// 0x02000005 is handle 5 of the second part. The parts' own handles must therefore fit into 24
// bits.
constexpr int kPartShift = 24;
constexpr std::uint32_t kLocalMask = (1u << kPartShift) - 1;

} // namespace

// The ranges start empty, so no device number matches before lineInitialize. The order of the
// parts fixes the device numbering, and the owner maps store positions in m_parts, so it must not
// be reordered later.
CombinedLines::CombinedLines(std::vector<Part> parts)
{
    for (const Part& p : parts)
        m_parts.push_back(State{p, 0, 0, 0});
}

QString CombinedLines::backendName() const
{
    QStringList names;
    for (const State& s : m_parts)
        names << s.part.telephony->backendName();
    return names.join(u'+');
}

// With parts of 2 and 3 devices, device 3 lies in the second range (2 to 4) and becomes local
// device 1. A part without devices matches nothing. `local` is set only when a part is found.
CombinedLines::State* CombinedLines::partOfDevice(std::uint32_t device, std::uint32_t& local)
{
    for (State& s : m_parts)
        if (device >= s.first && device < s.first + s.count) {
            local = device - s.first;
            return &s;
        }
    return nullptr;
}

// Gives null for a handle that no event or lineMakeCall has recorded, or that has been
// deallocated.
CombinedLines::State* CombinedLines::partOfCall(std::uint32_t hCall)
{
    auto it = m_callOwner.find(hCall);
    return it == m_callOwner.end() ? nullptr : &m_parts[it->second];
}

std::int32_t CombinedLines::lineInitialize(LineCallbackFn callback, const QString& appName,
                                           std::uint32_t& hLineApp, std::uint32_t& deviceCount)
{
    if (!callback)
        return LINEERR_INVALPARAM;
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        State& s = m_parts[i];
        // A call's handle reaches the program first in an event; the part it
        // came from owns it from then on.
        auto learn = [this, i, callback](std::uint32_t hDevice, std::uint32_t msg,
                                         std::uint32_t instance, std::uint32_t p1, std::uint32_t p2,
                                         std::uint32_t p3) {
            // Each message except LINE_LINEDEVSTATE is taken to carry a call handle. The owner is
            // recorded before the callback runs, so the program can already answer or query the
            // call from inside it.
            if (msg != LINE_LINEDEVSTATE)
                m_callOwner[hDevice] = i;
            callback(hDevice, msg, instance, p1, p2, p3);
        };
        std::uint32_t count = 0;
        // The first part that fails ends the start with its error; the caller's hLineApp and
        // deviceCount are not written then.
        if (std::int32_t r = s.part.telephony->lineInitialize(learn, appName, s.hLineApp, count))
            return r;
        // Parts with 2 and 3 devices get first = 0 and 2, and the total becomes 5.
        s.first = total;
        s.count = count;
        total += count;
    }
    // The program gets this one handle, while each part's own is kept in its State. Zero means not
    // initialised.
    m_hLineApp = 0xC0DE;
    hLineApp = m_hLineApp;
    deviceCount = total;
    return 0;
}

std::int32_t CombinedLines::lineNegotiateAPIVersion(std::uint32_t hLineApp, std::uint32_t device,
                                                    std::uint32_t lowVersion,
                                                    std::uint32_t highVersion,
                                                    std::uint32_t& apiVersion)
{
    std::uint32_t local = 0;
    State* s = partOfDevice(device, local);
    // The handle is judged before the device, so a wrong handle is reported even if the device is
    // unknown too. The test for 0 rejects a zero handle before the start and after lineShutdown.
    if (hLineApp != m_hLineApp || m_hLineApp == 0)
        return LINEERR_INVALAPPHANDLE;
    if (!s)
        return LINEERR_BADDEVICEID;
    return s->part.telephony->lineNegotiateAPIVersion(s->hLineApp, local, lowVersion, highVersion,
                                                      apiVersion);
}

std::int32_t CombinedLines::lineGetDevCaps(std::uint32_t hLineApp, std::uint32_t device,
                                           std::uint32_t apiVersion, LineDevCaps& caps)
{
    std::uint32_t local = 0;
    State* s = partOfDevice(device, local);
    if (hLineApp != m_hLineApp || m_hLineApp == 0)
        return LINEERR_INVALAPPHANDLE;
    if (!s)
        return LINEERR_BADDEVICEID;
    // The part sees its own application handle and its own device number, never the combined ones.
    return s->part.telephony->lineGetDevCaps(s->hLineApp, local, apiVersion, caps);
}

std::int32_t CombinedLines::lineOpen(std::uint32_t hLineApp, std::uint32_t device,
                                     std::uint32_t& hLine, std::uint32_t apiVersion,
                                     std::uint32_t instance, std::uint32_t privileges,
                                     std::uint32_t mediaModes)
{
    std::uint32_t local = 0;
    State* s = partOfDevice(device, local);
    if (hLineApp != m_hLineApp || m_hLineApp == 0)
        return LINEERR_INVALAPPHANDLE;
    if (!s)
        return LINEERR_BADDEVICEID;
    const std::int32_t r = s->part.telephony->lineOpen(s->hLineApp, local, hLine, apiVersion,
                                                       instance, privileges, mediaModes);
    // Recorded only after a successful open. The key is the part's own line handle, so handles
    // must differ between the parts: an equal one would replace the earlier owner.
    if (r == 0)
        m_lineOwner[hLine] = static_cast<std::size_t>(s - m_parts.data());
    return r;
}

std::int32_t CombinedLines::lineSetStatusMessages(std::uint32_t hLine, std::uint32_t lineStates,
                                                  std::uint32_t addressStates)
{
    auto it = m_lineOwner.find(hLine);
    if (it == m_lineOwner.end())
        return LINEERR_INVALLINEHANDLE;
    return m_parts[it->second].part.telephony->lineSetStatusMessages(hLine, lineStates,
                                                                     addressStates);
}

std::int32_t CombinedLines::lineGetCallInfo(std::uint32_t hCall, LineCallInfo& info)
{
    State* s = partOfCall(hCall);
    return s ? s->part.telephony->lineGetCallInfo(hCall, info) : LINEERR_INVALCALLHANDLE;
}

std::int32_t CombinedLines::lineGetID(std::uint32_t hLine, std::uint32_t hCall,
                                      std::uint32_t select, const QString& deviceClass,
                                      std::int32_t& deviceId)
{
    State* s = nullptr;
    // A call selection is routed by the call handle; any other selection goes by the line handle.
    if (select == LINECALLSELECT_CALL) {
        s = partOfCall(hCall);
    } else if (auto it = m_lineOwner.find(hLine); it != m_lineOwner.end()) {
        s = &m_parts[it->second];
    }
    // The error names the handle that the selection relied on. A selection that is neither call
    // nor line gives LINEERR_INVALPARAM when the line is unknown as well.
    if (!s)
        return select == LINECALLSELECT_CALL   ? LINEERR_INVALCALLHANDLE
               : select == LINECALLSELECT_LINE ? LINEERR_INVALLINEHANDLE
                                               : LINEERR_INVALPARAM;
    const std::int32_t r =
        s->part.telephony->lineGetID(hLine, hCall, select, deviceClass, deviceId);
    // Shifts the part's own id into the combined numbering: id 1 of a part that starts at 2
    // becomes 3. openWave subtracts the same offset, so a part's wave ids must run like its line
    // devices.
    if (r == 0)
        deviceId += static_cast<std::int32_t>(s->first);
    return r;
}

std::int32_t CombinedLines::lineAnswer(std::uint32_t hCall)
{
    State* s = partOfCall(hCall);
    return s ? s->part.telephony->lineAnswer(hCall) : LINEERR_INVALCALLHANDLE;
}

std::int32_t CombinedLines::lineRingExtensions(std::uint32_t hCall, const QString& number,
                                               const QString& name)
{
    State* s = partOfCall(hCall);
    return s ? s->part.telephony->lineRingExtensions(hCall, number, name) : LINEERR_INVALCALLHANDLE;
}

std::int32_t CombinedLines::lineDrop(std::uint32_t hCall)
{
    State* s = partOfCall(hCall);
    return s ? s->part.telephony->lineDrop(hCall) : LINEERR_INVALCALLHANDLE;
}

std::int32_t CombinedLines::lineMakeCall(std::uint32_t hLine, std::uint32_t& hCall,
                                         const QString& number, std::uint32_t countryCode)
{
    auto it = m_lineOwner.find(hLine);
    if (it == m_lineOwner.end())
        return LINEERR_INVALLINEHANDLE;
    const std::int32_t r =
        m_parts[it->second].part.telephony->lineMakeCall(hLine, hCall, number, countryCode);
    // In TAPI a positive result is the request id of a call under way, so success is not 0 here.
    // Recording the owner now lets the call be used before its first event arrives.
    if (r > 0)
        m_callOwner[hCall] = it->second;
    return r;
}

std::int32_t CombinedLines::lineMonitorDigits(std::uint32_t hCall, std::uint32_t digitModes)
{
    State* s = partOfCall(hCall);
    return s ? s->part.telephony->lineMonitorDigits(hCall, digitModes) : LINEERR_INVALCALLHANDLE;
}

std::int32_t CombinedLines::lineGenerateDigits(std::uint32_t hCall, std::uint32_t digitMode,
                                               const QString& digits, std::uint32_t durationMs)
{
    State* s = partOfCall(hCall);
    return s ? s->part.telephony->lineGenerateDigits(hCall, digitMode, digits, durationMs)
             : LINEERR_INVALCALLHANDLE;
}

std::int32_t CombinedLines::lineDeallocateCall(std::uint32_t hCall)
{
    State* s = partOfCall(hCall);
    if (!s)
        return LINEERR_INVALCALLHANDLE;
    const std::int32_t r = s->part.telephony->lineDeallocateCall(hCall);
    // The entry stays after a failure, so that the call can still be reached and released again.
    if (r == 0)
        m_callOwner.erase(hCall);
    return r;
}

std::int32_t CombinedLines::lineClose(std::uint32_t hLine)
{
    auto it = m_lineOwner.find(hLine);
    if (it == m_lineOwner.end())
        return LINEERR_INVALLINEHANDLE;
    const std::int32_t r = m_parts[it->second].part.telephony->lineClose(hLine);
    // As with calls, a line that failed to close keeps its owner.
    if (r == 0)
        m_lineOwner.erase(it);
    return r;
}

std::int32_t CombinedLines::lineShutdown(std::uint32_t hLineApp)
{
    if (hLineApp != m_hLineApp || m_hLineApp == 0)
        return LINEERR_INVALAPPHANDLE;
    // One part's failure does not keep the others from being shut down, and the results are not
    // passed on. Clearing the maps and the handle makes later calls with old handles fail here
    // instead of reaching a part.
    for (State& s : m_parts)
        (void)s.part.telephony->lineShutdown(s.hLineApp);
    m_lineOwner.clear();
    m_callOwner.clear();
    m_hLineApp = 0;
    return 0;
}

// ---- audio ----

AudioService* CombinedLines::partOfWave(std::uint32_t handle, std::uint32_t& local)
{
    // Part numbers in handles start at 1, so 0 and a handle without a tag are rejected.
    const std::size_t part = (handle >> kPartShift);
    if (part == 0 || part > m_parts.size())
        return nullptr;
    local = handle & kLocalMask;
    return m_parts[part - 1].part.audio;
}

// Puts the part's tag on the handle in each callback, so the program sees the same value that
// openWave returned. The tag is worked out beforehand and captured by value, so it is right even
// if the callback runs before the open has returned. An empty callback is tolerated.
WaveCallbackFn CombinedLines::wrap(std::size_t part, WaveCallbackFn callback)
{
    const std::uint32_t tag = static_cast<std::uint32_t>(part + 1) << kPartShift;
    return [tag, callback](std::uint32_t handle, std::uint32_t msg, WaveHeader* header) {
        if (callback)
            callback(handle | tag, msg, header);
    };
}

// The shared part of both open methods: finds the part, strips the device offset and tags the new
// handle. `open` makes the actual call, for recording or playback.
template <typename Open>
std::int32_t CombinedLines::openWave(std::uint32_t& handle, std::int32_t deviceId,
                                     WaveCallbackFn callback, Open open)
{
    std::uint32_t local = 0;
    // Negative ids, among them the wave mapper's -1, are refused, because no part could be chosen
    // for them.
    State* s = deviceId < 0 ? nullptr : partOfDevice(static_cast<std::uint32_t>(deviceId), local);
    if (!s)
        return wave::MMSYSERR_BADDEVICEID;
    const std::size_t part = static_cast<std::size_t>(s - m_parts.data());
    std::uint32_t h = 0;
    const std::int32_t r =
        open(*s->part.audio, h, static_cast<std::int32_t>(local), wrap(part, std::move(callback)));
    // The caller's handle is written only on success.
    if (r == 0)
        handle = h | (static_cast<std::uint32_t>(part + 1) << kPartShift);
    return r;
}

std::int32_t CombinedLines::waveInOpen(std::uint32_t& handle, std::int32_t deviceId,
                                       const WaveFormat& format, WaveCallbackFn callback)
{
    // The format may be captured by reference, since openWave runs the lambda before it returns.
    return openWave(handle, deviceId, std::move(callback),
                    [&format](AudioService& a, std::uint32_t& h, std::int32_t id,
                              WaveCallbackFn cb) { return a.waveInOpen(h, id, format, cb); });
}

std::int32_t CombinedLines::waveOutOpen(std::uint32_t& handle, std::int32_t deviceId,
                                        const WaveFormat& format, WaveCallbackFn callback)
{
    return openWave(handle, deviceId, std::move(callback),
                    [&format](AudioService& a, std::uint32_t& h, std::int32_t id,
                              WaveCallbackFn cb) { return a.waveOutOpen(h, id, format, cb); });
}

// Serves as the whole body of a method: it declares locals, returns and expects a parameter called
// `handle`. __VA_OPT__ leaves out the comma for calls without further arguments.
#define PARLOWIN_WAVE_FORWARD(name, ...)                                                           \
    std::uint32_t local = 0;                                                                       \
    AudioService* a = partOfWave(handle, local);                                                   \
    return a ? a->name(local __VA_OPT__(, ) __VA_ARGS__) : wave::MMSYSERR_INVALHANDLE

// The header pointer goes to the part unchanged, here and in the methods below; only the handle is
// translated.
std::int32_t CombinedLines::waveInPrepareHeader(std::uint32_t handle, WaveHeader* header)
{
    PARLOWIN_WAVE_FORWARD(waveInPrepareHeader, header);
}
std::int32_t CombinedLines::waveInAddBuffer(std::uint32_t handle, WaveHeader* header)
{
    PARLOWIN_WAVE_FORWARD(waveInAddBuffer, header);
}
std::int32_t CombinedLines::waveInStart(std::uint32_t handle)
{
    PARLOWIN_WAVE_FORWARD(waveInStart);
}
std::int32_t CombinedLines::waveInReset(std::uint32_t handle)
{
    PARLOWIN_WAVE_FORWARD(waveInReset);
}
std::int32_t CombinedLines::waveInUnprepareHeader(std::uint32_t handle, WaveHeader* header)
{
    PARLOWIN_WAVE_FORWARD(waveInUnprepareHeader, header);
}
std::int32_t CombinedLines::waveInClose(std::uint32_t handle)
{
    PARLOWIN_WAVE_FORWARD(waveInClose);
}
std::int32_t CombinedLines::waveOutPrepareHeader(std::uint32_t handle, WaveHeader* header)
{
    PARLOWIN_WAVE_FORWARD(waveOutPrepareHeader, header);
}
std::int32_t CombinedLines::waveOutWrite(std::uint32_t handle, WaveHeader* header)
{
    PARLOWIN_WAVE_FORWARD(waveOutWrite, header);
}
std::int32_t CombinedLines::waveOutReset(std::uint32_t handle)
{
    PARLOWIN_WAVE_FORWARD(waveOutReset);
}
std::int32_t CombinedLines::waveOutUnprepareHeader(std::uint32_t handle, WaveHeader* header)
{
    PARLOWIN_WAVE_FORWARD(waveOutUnprepareHeader, header);
}
// Nothing has to be forgotten on closing, as the owner is part of the handle itself.
std::int32_t CombinedLines::waveOutClose(std::uint32_t handle)
{
    PARLOWIN_WAVE_FORWARD(waveOutClose);
}
