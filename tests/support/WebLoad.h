#pragma once

#include <QByteArray>
#include <atomic>
#include <thread>
#include <vector>

// Bounded, self-stopping load on the web pages from 127.0.0.1, on threads of
// its own: `browsers` clients log in once, then, until `durationMs` has passed
// or each has made `maxRequests`, ask for the list, the first recording's page
// and a range of its audio, opening a new connection every fourth round as new
// visitors do; once they are in, one more client keeps trying wrong passwords
// from the same address, as a guesser does.
class WebLoad {
public:
    struct Figures {
        int answered = 0;       // answers from the browsers, any status
        int failed = 0;         // browser requests with no answer or a 5xx
        int refusedGuesses = 0; // the guesser's answers of 429
        int guesses = 0;
    };

    WebLoad(int port, QByteArray password, int browsers, int durationMs, int maxRequests = 20000);
    ~WebLoad(); // waits for the clients
    WebLoad(const WebLoad&) = delete;
    WebLoad& operator=(const WebLoad&) = delete;

    // Waits for every client to stop and sums their figures.
    Figures finish();

private:
    void browse(Figures& f);
    void guess(Figures& f);

    int m_port;
    QByteArray m_password;
    int m_durationMs;
    int m_maxRequests;
    int m_browsers;
    std::atomic<int> m_loggedIn{0};
    std::vector<Figures> m_figures;
    std::vector<std::thread> m_threads;
};
