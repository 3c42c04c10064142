// The lines' side of the SIP stack: the thread started and stopped, requests
// queued for it, events and audio taken from it. Everything libre does is in
// the SipStack*.cpp files beside this one and runs on the stack's own thread
// (see SipStack.h for why).

#include "telephony/sip/SipStack.h"

#include "telephony/sip/SipStackLoop.h"

#include <cerrno>
#include <cstring>
#include <future>
#include <utility>

SipStack::SipStack(SipConfig config) : m_config(std::move(config)) {}

SipStack::~SipStack()
{
    stop();
}

// Returns only once the thread has either bound its socket or given up, so a failure to listen
// reaches the caller. On a stack already running it changes nothing and reports success.
Result SipStack::start(bool registerAccounts)
{
    if (running())
        return {};
    m_loop = std::make_unique<Loop>(m_shared, m_config);
    m_loop->registerAccounts = registerAccounts;
    m_loop->directory = m_directory;
    std::promise<int> ready;
    std::future<int> started = ready.get_future();
    std::uint16_t bound = 0;
    Loop* loop = m_loop.get();
    // `ready` and `bound` are locals of start(), captured by reference: the thread must not touch
    // them after set_value, because start() may then return.
    m_thread = std::thread([loop, &ready, &bound] {
        int err = libre_init();
        // libre's warnings about what the network sends stay off standard
        // error, where a scanner could otherwise write a line per datagram; its
        // errors are counted with the stray datagrams and said with them.
        dbg_init(DBG_ERR, DBG_NONE);
        dbg_handler_set(&Loop::OnLibreSays, loop);
        if (!err)
            err = loop->setUp(bound);
        if (err) {
            // libre objects have to be released on this thread and before libre itself closes.
            loop->tearDown();
            dbg_handler_set(nullptr, nullptr);
            libre_close();
            ready.set_value(err);
            return;
        }
        // Reported before re_main, which blocks until the loop is told to end.
        ready.set_value(0);
        (void)re_main(nullptr);
        dbg_handler_set(nullptr, nullptr);
        libre_close();
    });
    const int err = started.get();
    if (err) {
        // After the join running() is false again, so start() can be tried anew.
        m_thread.join();
        m_loop.reset();
        return Result::failure(QStringLiteral("SIP could not listen on %1:%2: %3")
                                   .arg(m_config.listenHost)
                                   .arg(m_config.listenPort)
                                   .arg(QString::fromLocal8Bit(std::strerror(err))));
    }
    m_boundPort = bound;
    return {};
}

void SipStack::stop()
{
    if (!running())
        return;
    // The stop queues behind requests already made, so those are handled first. The loop object is
    // freed only after the join, since the thread uses it to its end.
    request(SipStop{});
    m_thread.join();
    m_loop.reset();
}

void SipStack::request(SipRequest r)
{
    if (!running() || !m_loop->mq)
        return;
    // The queue carries a bare pointer: once pushed, the request belongs to the receiving side; if
    // the push fails, it is freed here.
    auto* d = new SipRequest(std::move(r));
    if (mqueue_push(m_loop->mq, 0, d) != 0)
        delete d;
}

SipStack::Strays SipStack::takeStrays()
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    // Read and reset under one lock, so no stray counted in between is lost.
    return std::exchange(m_shared.strays, {});
}

std::vector<SipEvent> SipStack::takeEvents()
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    std::vector<SipEvent> out(m_shared.events.begin(), m_shared.events.end());
    m_shared.events.clear();
    return out;
}

void SipStack::answer(int call)
{
    request(SipAnswer{call});
}

void SipStack::hangUp(int call, int refusal)
{
    request(SipHangUp{call, refusal});
}

// Returns before the call exists; a call that cannot be placed is reported later by a Failed event
// with this id.
int SipStack::dial(int account, const QString& number)
{
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(m_shared.mutex);
        // Incoming calls draw from the same counter, so the ids cannot clash.
        id = m_shared.nextCall++;
    }
    request(SipDial{id, account, Utf8(number)});
    return id;
}

void SipStack::ringPhones(int call, const QString& number, const QString& name)
{
    request(SipRingPhones{call, Utf8(number), Utf8(name)});
}

void SipStack::play(int call, const std::vector<std::int16_t>& pcm)
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    // The entry lasts from newCall to freeCall; samples for a call without one are dropped.
    auto it = m_shared.audio.find(call);
    if (it != m_shared.audio.end())
        it->second.tx.insert(it->second.tx.end(), pcm.begin(), pcm.end());
}

void SipStack::sendKeys(int call, const QString& digits, int toneMs)
{
    request(SipSendKeys{call, Utf8(digits), toneMs});
}

void SipStack::clearPlayback(int call)
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    auto it = m_shared.audio.find(call);
    if (it != m_shared.audio.end()) {
        // Discarded samples count as played, so whoever waits for a position still reaches it: 800
        // played with 400 waiting becomes 1200.
        it->second.played += static_cast<std::int64_t>(it->second.tx.size());
        it->second.tx.clear();
    }
}

std::int64_t SipStack::playedSamples(int call)
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    auto it = m_shared.audio.find(call);
    // -1 tells a call without audio from one that has played nothing yet.
    return it == m_shared.audio.end() ? -1 : it->second.played;
}

void SipStack::takeHeard(int call, std::vector<std::int16_t>& out)
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    auto it = m_shared.audio.find(call);
    if (it == m_shared.audio.end())
        return;
    // Appended and cleared under one lock, so each sample is handed over once.
    out.insert(out.end(), it->second.rx.begin(), it->second.rx.end());
    it->second.rx.clear();
}

// The lines compare this count between ticks; one that stays the same means the far end is silent.
std::uint64_t SipStack::packetsHeard(int call)
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    auto it = m_shared.audio.find(call);
    return it == m_shared.audio.end() ? 0 : it->second.packets;
}
