/*
 * Tries the configured accounts against their registrars and prints the result in words. It starts
 * a SIP stack of its own, polls its events until each account with a registrar has answered or the
 * time is up, and then stops the stack. The set of waiting account indexes drives the loop: an
 * answer takes an account out, and what is left at the end counts as unanswered. Accounts without
 * a registrar are only listed and do not affect the exit code.
 */
#include "telephony/sip/SipCheck.h"

#include "telephony/sip/SipStack.h"

#include <QByteArray>
#include <chrono>
#include <set>
#include <thread>

namespace {

void Say(std::FILE* out, const QString& text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), out);
}

// Code 0 stands for no SIP answer, so the detail then holds the local reason and no code is
// printed.
QString Meaning(const SipEvent& e)
{
    if (e.code >= 200 && e.code < 300)
        return QStringLiteral("registered (%1 %2)").arg(e.code).arg(e.detail);
    if (e.code == 401 || e.code == 403 || e.code == 407)
        return QStringLiteral("the password or user was refused (%1 %2)").arg(e.code).arg(e.detail);
    if (e.code == 404)
        return QStringLiteral("the registrar knows no such user (%1 %2)").arg(e.code).arg(e.detail);
    if (e.code == 0)
        return QStringLiteral("not registered: %1").arg(e.detail);
    return QStringLiteral("not registered (%1 %2)").arg(e.code).arg(e.detail);
}

} // namespace

int PrintSipCheck(const SipConfig& config, std::FILE* out, int waitMs)
{
    // Printed before the test for accounts, so that someone whose only account was rejected sees
    // why.
    for (const QString& problem : config.problems)
        Say(out, QStringLiteral("[Sip] %1").arg(problem));
    if (config.accounts.empty()) {
        Say(out, QStringLiteral(
                     "No SIP account in the settings (section [Sip], Account0=sip:user@domain)."));
        return 1;
    }
    // A running Parlowin may hold the Listen port: the check then uses another.
    SipConfig probe = config;
    auto stack = std::make_unique<SipStack>(probe);
    Result started = stack->start();
    if (!started) {
        // Port 0 lets the system pick a free one. The second try follows any failure of the first,
        // and if it fails as well its error is the one printed. Only the copy is changed: the
        // lines below still show the configured port.
        probe.listenPort = 0;
        stack = std::make_unique<SipStack>(probe);
        started = stack->start();
    }
    if (!started) {
        Say(out, started.error());
        return 1;
    }
    // Accounts whose first answer is still due. One without a registrar must stay out, or the loop
    // would always run to its time limit.
    std::set<int> waiting;
    for (const SipAccount& a : config.accounts) {
        if (a.registrar.isEmpty())
            Say(out, QStringLiteral("Account%1 %2: no registrar; takes calls sent to %3:%4")
                         .arg(a.index)
                         .arg(a.aor, config.listenHost)
                         .arg(config.listenPort));
        else
            waiting.insert(a.index);
    }
    bool allRegistered = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!waiting.empty() && std::chrono::steady_clock::now() < until) {
        for (const SipEvent& e : stack->takeEvents()) {
            // Only an account's first answer counts; later registration events find it gone from
            // the set.
            if (e.kind != SipEvent::Kind::Registration || !waiting.count(e.account))
                continue;
            waiting.erase(e.account);
            allRegistered = allRegistered && e.code >= 200 && e.code < 300;
            for (const SipAccount& a : config.accounts)
                if (a.index == e.account)
                    Say(out, QStringLiteral("Account%1 %2 at %3: %4")
                                 .arg(a.index)
                                 .arg(a.aor, a.registrar, Meaning(e)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Silence counts as failure. The limit is shown in whole seconds: 10000 ms prints as 10, 1500
    // ms as 1.
    for (int index : waiting)
        for (const SipAccount& a : config.accounts)
            if (a.index == index) {
                allRegistered = false;
                Say(out, QStringLiteral("Account%1 %2 at %3: no answer within %4 s")
                             .arg(a.index)
                             .arg(a.aor, a.registrar)
                             .arg(waitMs / 1000));
            }
    stack->stop();
    return allRegistered ? 0 : 1;
}
