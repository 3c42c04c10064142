#pragma once

#include "base/Clock.h"
#include "base/TelephonyService.h"
#include "telephony/LineArguments.h"
#include "telephony/PostedDeliveries.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What the program's telephony interface sees of a backend's lines the same way
// whatever they are made of (voice modems, SIP accounts, simulated lines): the application and
// line handles, a line found by its handle or by one of its calls, a call's
// caller identity and its release, and events posted in order, never from
// inside an operation. `LineT` has `index` (its wave devices' id), `hLine`,
// `instance`, `lineStates` and `calls` (call handle to a call with
// `deallocated`, `state`, `callInfoSent` and `callerId`).
template <class LineT> class TapiLineSet : public TelephonyService {
public:
    // One status line for the journal: the text id, the line, a detail. Posted
    // like events.
    std::function<void(int textId, int line, const QString& detail)> onStatus;

    int deviceCount() const { return static_cast<int>(m_lines.size()); }

    std::int32_t lineInitialize(LineCallbackFn callback, const QString& appName,
                                std::uint32_t& hLineApp, std::uint32_t& deviceCount) override
    {
        Q_UNUSED(appName);
        if (std::int32_t r = injected("lineInitialize", -1))
            return r;
        if (!callback)
            return tapi::LINEERR_INVALPARAM;
        m_callback = std::move(callback);
        m_hLineApp = m_appHandle;
        hLineApp = m_hLineApp;
        deviceCount = static_cast<std::uint32_t>(m_lines.size());
        return 0;
    }

    std::int32_t lineNegotiateAPIVersion(std::uint32_t hLineApp, std::uint32_t device,
                                         std::uint32_t lowVersion, std::uint32_t highVersion,
                                         std::uint32_t& apiVersion) override
    {
        if (std::int32_t r = injected("lineNegotiateAPIVersion", static_cast<int>(device)))
            return r;
        if (std::int32_t r = tapi::CheckLineDevice(hLineApp, m_hLineApp, device, m_lines.size()))
            return r;
        return tapi::NegotiateLineApiVersion(lowVersion, highVersion, highestApiVersion(device),
                                             apiVersion);
    }

    // The wave devices of a line are its index.
    std::int32_t lineGetID(std::uint32_t hLine, std::uint32_t hCall, std::uint32_t select,
                           const QString& deviceClass, std::int32_t& deviceId) override
    {
        LineT* l = select == tapi::LINECALLSELECT_CALL   ? lineOfCall(hCall)
                   : select == tapi::LINECALLSELECT_LINE ? lineOfHandle(hLine)
                                                         : nullptr;
        if (std::int32_t r = injected("lineGetID", l ? l->index : -1))
            return r;
        if (std::int32_t r = tapi::CheckCallSelect(select))
            return r;
        if (!l)
            return tapi::UnknownSelectedHandle(select);
        if (std::int32_t r = tapi::CheckWaveDeviceClass(deviceClass))
            return r;
        deviceId = l->index;
        return 0;
    }

    std::int32_t lineSetStatusMessages(std::uint32_t hLine, std::uint32_t lineStates,
                                       std::uint32_t addressStates) override
    {
        Q_UNUSED(addressStates);
        LineT* l = lineOfHandle(hLine);
        if (std::int32_t r = injected("lineSetStatusMessages", l ? l->index : -1))
            return r;
        if (!l)
            return tapi::LINEERR_INVALLINEHANDLE;
        l->lineStates = lineStates;
        return 0;
    }

    // The caller's identity only once the line has said it is there.
    std::int32_t lineGetCallInfo(std::uint32_t hCall, LineCallInfo& info) override
    {
        LineT* l = lineOfCall(hCall);
        if (std::int32_t r = injected("lineGetCallInfo", l ? l->index : -1))
            return r;
        if (!l)
            return tapi::LINEERR_INVALCALLHANDLE;
        const auto& c = l->calls.at(hCall);
        info.hLine = l->hLine;
        if (c.callInfoSent) {
            info.callerIdFlags = c.callerId.flags;
            info.callerId = c.callerId.number;
            info.callerIdName = c.callerId.name;
        } else {
            info.callerIdFlags = tapi::LINECALLPARTYID_UNKNOWN;
            info.callerId.clear();
            info.callerIdName.clear();
        }
        return 0;
    }

    std::int32_t lineDeallocateCall(std::uint32_t hCall) override
    {
        LineT* l = lineOfCall(hCall);
        if (std::int32_t r = injected("lineDeallocateCall", l ? l->index : -1))
            return r;
        if (!l)
            return tapi::LINEERR_INVALCALLHANDLE;
        if (l->calls.at(hCall).state != LineT::Call::State::Idle)
            return tapi::LINEERR_INVALCALLSTATE;
        callReleased(*l, hCall);
        l->calls.erase(hCall);
        return 0;
    }

    std::int32_t lineShutdown(std::uint32_t hLineApp) override
    {
        if (std::int32_t r = injected("lineShutdown", -1))
            return r;
        if (std::int32_t r = tapi::CheckLineApp(hLineApp, m_hLineApp))
            return r;
        for (auto& l : m_lines)
            if (l->hLine != 0)
                closeLine(*l);
        m_hLineApp = 0;
        m_callback = nullptr;
        return 0;
    }

protected:
    static constexpr std::uint32_t kHighestApiVersion = 0x30000;

    // `appHandle`: the application handle lineInitialize gives, one per backend.
    TapiLineSet(Clock& clock, std::uint32_t appHandle) : m_clock(clock), m_appHandle(appHandle) {}

    // What an operation answers before it runs, 0 to let it run: a backend that
    // injects faults (the simulated lines) answers for `operation` (the
    // interface function's name) on the line with index `device` (-1: none).
    virtual std::int32_t injected(const char* operation, int device)
    {
        Q_UNUSED(operation);
        Q_UNUSED(device);
        return 0;
    }
    // The highest line API version `device` serves.
    virtual std::uint32_t highestApiVersion(std::uint32_t device) const
    {
        Q_UNUSED(device);
        return kHighestApiVersion;
    }
    // Call `hCall` of `l` is released by lineDeallocateCall, just before it is
    // forgotten.
    virtual void callReleased(LineT& l, std::uint32_t hCall)
    {
        Q_UNUSED(l);
        Q_UNUSED(hCall);
    }
    // lineShutdown closes each open line; a backend whose lineClose can be made
    // to fail closes it here regardless.
    virtual void closeLine(LineT& l) { (void)lineClose(l.hLine); }

    void post(std::function<void()> delivery) { m_deliveries.post(std::move(delivery)); }

    // Dropped when, by its turn, the call is gone or the line closed.
    void postLineEvent(LineT& l, std::uint32_t hCall, std::uint32_t msg, std::uint32_t p1,
                       std::uint32_t p2 = 0, std::uint32_t p3 = 0)
    {
        LineT* line = &l;
        post([this, line, hCall, msg, p1, p2, p3] {
            auto it = line->calls.find(hCall);
            if (it == line->calls.end() || it->second.deallocated || !m_callback ||
                line->hLine == 0)
                return;
            auto callback = m_callback;
            callback(hCall, msg, line->instance, p1, p2, p3);
        });
    }

    // Only to a program that asked for rings on this line.
    void postRing(LineT& l, std::uint32_t hCall, std::uint32_t count)
    {
        LineT* line = &l;
        post([this, line, hCall, count] {
            auto it = line->calls.find(hCall);
            if (!m_callback || line->hLine == 0 ||
                !(line->lineStates & tapi::LINEDEVSTATE_RINGING) || it == line->calls.end() ||
                it->second.deallocated)
                return;
            auto callback = m_callback;
            callback(line->hLine, tapi::LINE_LINEDEVSTATE, line->instance,
                     tapi::LINEDEVSTATE_RINGING, 0, count);
        });
    }

    void postStatus(int textId, int line, const QString& detail)
    {
        post([this, textId, line, detail] {
            if (onStatus)
                onStatus(textId, line, detail);
        });
    }

    LineT* lineOfCall(std::uint32_t hCall)
    {
        if (m_hLineApp == 0)
            return nullptr;
        for (auto& l : m_lines) {
            auto it = l->calls.find(hCall);
            if (it != l->calls.end() && !it->second.deallocated)
                return l.get();
        }
        return nullptr;
    }

    LineT* lineOfHandle(std::uint32_t hLine)
    {
        if (hLine == 0 || m_hLineApp == 0)
            return nullptr;
        for (auto& l : m_lines)
            if (l->hLine == hLine)
                return l.get();
        return nullptr;
    }

    Clock& m_clock;
    std::vector<std::unique_ptr<LineT>> m_lines;
    LineCallbackFn m_callback;
    std::uint32_t m_hLineApp = 0;

private:
    std::uint32_t m_appHandle;
    PostedDeliveries m_deliveries{m_clock};
};
