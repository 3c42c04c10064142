/*
 * Reads the sections "Sip" and "SipPhones" of the settings into one SipConfig. Numbered keys are
 * first gathered into fixed arrays by their number, so the order of keys in the file does not
 * matter to them, and are checked only once everything is read. An entry that cannot be used is
 * left out or falls back to a default, and a line in `problems` says so; reading itself does not
 * fail. The two Split functions do the parsing of addresses and can be called on their own.
 */
#include "telephony/sip/SipConfig.h"

namespace {

// Compares the whole key, so "Line1" does not match "Line10".
bool KeyIs(const QString& key, const char* name, int k)
{
    return key.compare(QLatin1String(name) + QString::number(k), Qt::CaseInsensitive) == 0;
}

// Collects first and checks afterwards, because a phone's keys may stand in any order. Appends to
// `problems`, and leaves `anyNetwork` as it was when the key is absent.
std::vector<SipPhone> SipPhonesFromSettings(const SettingsFileContent& content,
                                            QStringList& problems, bool& anyNetwork)
{
    SipPhone parsed[kMaxSipPhones];
    for (int n = 0; n < kMaxSipPhones; ++n)
        parsed[n].index = n;
    QString lines[kMaxSipPhones];
    // Does not stop at the first match: if the section occurs twice, both are read and the later
    // value of a key wins.
    for (const SettingsSection& section : content.sections) {
        if (section.name.compare(QLatin1String("SipPhones"), Qt::CaseInsensitive) != 0)
            continue;
        for (const SettingsEntry& e : section.entries) {
            if (e.key.compare(QLatin1String("AnyNetwork"), Qt::CaseInsensitive) == 0)
                anyNetwork = e.value.trimmed() == QLatin1String("1");
            for (int n = 0; n < kMaxSipPhones; ++n) {
                SipPhone& p = parsed[n];
                if (KeyIs(e.key, "User", n))
                    p.user = e.value.trimmed();
                else if (KeyIs(e.key, "Password", n))
                    p.password = e.value; // blanks may belong to it
                else if (KeyIs(e.key, "Line", n))
                    lines[n] = e.value.trimmed();
                else if (KeyIs(e.key, "Name", n))
                    p.name = e.value.trimmed();
            }
        }
    }
    std::vector<SipPhone> phones;
    for (SipPhone& p : parsed) {
        // A number without a User is an unused slot, not a mistake, so it is skipped without a
        // word.
        if (p.user.isEmpty())
            continue;
        bool ok = false;
        p.line = lines[p.index].toInt(&ok);
        // An absent Line fails here as well, since empty text is no number; a phone must name its
        // line.
        if (!ok || p.line < 0) {
            problems << QStringLiteral("Line%1=%2 of SipPhones is no line index")
                            .arg(p.index)
                            .arg(lines[p.index]);
            continue;
        }
        // These characters would break the user part of a SIP address, and a colon also separates
        // user, realm and password in the digest.
        if (p.user.contains(u'@') || p.user.contains(u':') || p.user.contains(u' ')) {
            problems << QStringLiteral("User%1=%2 of SipPhones is no plain user name")
                            .arg(p.index)
                            .arg(p.user);
            continue;
        }
        if (p.name.isEmpty())
            p.name = p.user;
        phones.push_back(p);
    }
    return phones;
}

} // namespace

// "<sip:anna@host;transport=tcp>" gives "anna" and "host". Look at the result before using `user`
// and `domain`: they are already written when a blank in them makes it return false.
bool SplitAddressOfRecord(const QString& aor, QString& user, QString& domain)
{
    QString text = aor.trimmed();
    if (text.startsWith(u'<') && text.endsWith(u'>'))
        text = text.mid(1, text.size() - 2);
    if (!text.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) &&
        !text.startsWith(QLatin1String("sips:"), Qt::CaseInsensitive))
        return false;
    // The first colon ends the scheme; a later one, as in "sip:anna@host:5070", stays in the
    // domain. Parameters are cut off before the search for "@", so one inside a parameter cannot
    // be mistaken for the separator.
    text = text.mid(text.indexOf(u':') + 1);
    text = text.section(u';', 0, 0);
    const int at = text.lastIndexOf(u'@');
    // Refuses an "@" that is missing (-1), that has no user before it (0) or no domain after it.
    if (at <= 0 || at == text.size() - 1)
        return false;
    user = text.left(at);
    domain = text.mid(at + 1);
    return !user.contains(u' ') && !domain.contains(u' ');
}

// A part that is not given keeps the caller's value, so fill in defaults first: ":5070" sets only
// the port, "host" only the host. When it returns false, neither has been touched.
bool SplitListen(const QString& text, QString& host, std::uint16_t& port)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    QString h = t;
    QString p;
    // The brackets keep the colons of an IPv6 address apart from the one before the port:
    // "[::1]:5070" gives "::1" and 5070. Anything else than a colon after the "]" is refused.
    if (t.startsWith(u'[')) {
        const int close = t.indexOf(u']');
        if (close < 0)
            return false;
        h = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return false;
            p = rest.mid(1);
        }
    } else if (t.count(u':') == 1) {
        // Split only at a single colon. With several and no brackets it is a bare IPv6 address and
        // stays whole as the host.
        h = t.section(u':', 0, 0);
        p = t.section(u':', 1);
    }
    // The second test catches "host:", where a port was announced but is empty; the conversion
    // then fails.
    if (!p.isEmpty() || t.endsWith(u':')) {
        bool ok = false;
        const uint n = p.toUInt(&ok);
        if (!ok || n > 65535)
            return false;
        port = static_cast<std::uint16_t>(n);
    }
    if (!h.isEmpty())
        host = h;
    return true;
}

SipConfig SipConfigFromSettings(const SettingsFileContent& content)
{
    SipConfig config;
    SipAccount parsed[kMaxSipAccounts];
    for (int k = 0; k < kMaxSipAccounts; ++k)
        parsed[k].index = k;
    for (const SettingsSection& section : content.sections) {
        if (section.name.compare(QLatin1String("Sip"), Qt::CaseInsensitive) != 0)
            continue;
        for (const SettingsEntry& e : section.entries) {
            const QString value = e.value.trimmed();
            if (e.key.compare(QLatin1String("Listen"), Qt::CaseInsensitive) == 0) {
                // On failure the address and port set before stay in force, at first all addresses
                // on 5060.
                if (!SplitListen(value, config.listenHost, config.listenPort))
                    config.problems << QStringLiteral("Listen=%1 is no address:port").arg(value);
                continue;
            }
            if (e.key.compare(QLatin1String("PhoneListen"), Qt::CaseInsensitive) == 0) {
                // What PhoneListen leaves out comes from here: the Listen host as read so far, and
                // port 5060, not Listen's port.
                config.phoneListenHost = config.listenHost;
                config.phoneListenPort = 5060;
                // Host and port are filled in even when the value is refused, so `phoneListenSet`
                // must be asked before they are used.
                if (SplitListen(value, config.phoneListenHost, config.phoneListenPort))
                    config.phoneListenSet = true;
                else
                    config.problems
                        << QStringLiteral("PhoneListen=%1 is no address:port").arg(value);
                continue;
            }
            for (int k = 0; k < kMaxSipAccounts; ++k) {
                SipAccount& a = parsed[k];
                if (KeyIs(e.key, "Account", k))
                    a.aor = value;
                else if (KeyIs(e.key, "Registrar", k))
                    a.registrar = value;
                else if (KeyIs(e.key, "User", k))
                    a.authUser = value;
                else if (KeyIs(e.key, "Password", k))
                    a.password = e.value; // blanks may belong to it
                else if (KeyIs(e.key, "Transport", k))
                    a.transport = value.toLower();
                else if (KeyIs(e.key, "Exchange", k))
                    a.exchange = value == QLatin1String("1");
            }
        }
    }
    // Appends to the same list, so problems with phones stand before those with accounts.
    config.phones = SipPhonesFromSettings(content, config.problems, config.phonesAnyNetwork);
    for (SipAccount& a : parsed) {
        if (a.aor.isEmpty())
            continue;
        // Also fills in `user` and `domain`, which the default for the digest user below relies
        // on.
        if (!SplitAddressOfRecord(a.aor, a.user, a.domain)) {
            config.problems
                << QStringLiteral("Account%1=%2 is no sip:user@domain").arg(a.index).arg(a.aor);
            continue;
        }
        if (a.transport.isEmpty())
            a.transport = QStringLiteral("udp");
        // A mistyped transport does not cost the account: it is reported and goes on over UDP.
        if (a.transport != QLatin1String("udp") && a.transport != QLatin1String("tcp") &&
            a.transport != QLatin1String("tls")) {
            config.problems << QStringLiteral("Transport%1=%2 is not udp, tcp or tls; udp is used")
                                   .arg(a.index)
                                   .arg(a.transport);
            a.transport = QStringLiteral("udp");
        }
        // Lets a bare "host:5070" be written in the settings; it becomes "sip:host:5070".
        if (!a.registrar.isEmpty() &&
            !a.registrar.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) &&
            !a.registrar.startsWith(QLatin1String("sips:"), Qt::CaseInsensitive))
            a.registrar.prepend(QLatin1String("sip:"));
        if (a.authUser.isEmpty())
            a.authUser = a.user;
        // The position in the list is not the account's number: with only Account2 set, the entry
        // at position 0 has index 2.
        config.accounts.push_back(a);
    }
    return config;
}
