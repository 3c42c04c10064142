#include "tests/support/WebLoad.h"

#include "tests/support/WebClient.h"

#include <QRegularExpression>
#include <chrono>

namespace {

using Steady = std::chrono::steady_clock;

QByteArray FirstId(const QByteArray& listPage)
{
    static const QRegularExpression play(QStringLiteral("/play/([0-9a-f]+)"));
    return play.match(QString::fromUtf8(listPage)).captured(1).toLatin1();
}

} // namespace

WebLoad::WebLoad(int port, QByteArray password, int browsers, int durationMs, int maxRequests)
    : m_port(port), m_password(std::move(password)), m_durationMs(durationMs),
      m_maxRequests(maxRequests), m_browsers(browsers), m_figures(static_cast<size_t>(browsers) + 1)
{
    for (int i = 0; i < browsers; ++i)
        m_threads.emplace_back([this, i] { browse(m_figures[static_cast<size_t>(i)]); });
    m_threads.emplace_back([this] { guess(m_figures.back()); });
}

WebLoad::~WebLoad()
{
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
}

WebLoad::Figures WebLoad::finish()
{
    Figures sum;
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
    for (const Figures& f : m_figures) {
        sum.answered += f.answered;
        sum.failed += f.failed;
        sum.refusedGuesses += f.refusedGuesses;
        sum.guesses += f.guesses;
    }
    return sum;
}

void WebLoad::browse(Figures& f)
{
    const auto end = Steady::now() + std::chrono::milliseconds(m_durationMs);
    WebClient client(m_port, 10000);
    auto count = [&f](const WebClient::Reply& r) {
        if (r.status == 0 || r.status >= 500)
            ++f.failed;
        else
            ++f.answered;
        return r;
    };
    // The server may still be starting.
    while (Steady::now() < end && !client.logIn(m_password))
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ++m_loggedIn;
    for (int round = 0; Steady::now() < end && f.answered + f.failed < m_maxRequests; ++round) {
        if (round % 4 == 3)
            client.closeConnection();
        const QByteArray id = FirstId(count(client.get("/")).body);
        if (id.isEmpty())
            continue;
        count(client.get("/play/" + id));
        count(client.get("/audio/" + id + ".mp3", {"Range: bytes=0-65535"}));
    }
}

void WebLoad::guess(Figures& f)
{
    const auto end = Steady::now() + std::chrono::milliseconds(m_durationMs);
    // Guesses shut the address out: the browsers, on the same address, log in first.
    while (Steady::now() < end && m_loggedIn < m_browsers)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (Steady::now() < end && f.guesses < m_maxRequests) {
        WebClient guesser(m_port, 10000);
        const WebClient::Reply r =
            guesser.post("/login", "password=guess" + QByteArray::number(f.guesses));
        ++f.guesses;
        if (r.status == 429)
            ++f.refusedGuesses;
        if (r.status == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}
