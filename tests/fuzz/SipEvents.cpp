// What a far end sends as keys and identity: an RFC 4733 event payload, a SIP
// INFO body under any content type, and the parts of a caller's address. Only
// keys a telephone has come out, and a caller always has a number to show.
#include "telephony/sip/SipCallerId.h"
#include "telephony/sip/SipLibre.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QByteArrayList>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool IsKey(char c)
{
    return c == 0 || (c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray all(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> parts = all.split('\0');
    const QByteArray type = parts.value(0), body = parts.value(1), user = parts.value(2);
    FUZZ_CHECK(IsKey(KeyOfInfoBody(type, body)));
    const SipCallerId id = SipCallerIdFrom(parts.value(3), user, parts.value(4), size % 7 == 0);
    FUZZ_CHECK(!id.number.isEmpty());
    FUZZ_CHECK(id.flags != 0);

    static telev* events = [] {
        telev* t = nullptr;
        (void)telev_alloc(&t, TELEV_PTIME);
        return t;
    }();
    mbuf* mb = mbuf_alloc(size + 1);
    if (mb && events) {
        (void)mbuf_write_mem(mb, data, size);
        mb->pos = 0;
        int event = -1;
        bool end = false;
        if (telev_recv(events, mb, &event, &end) == 0)
            FUZZ_CHECK(IsKey(KeyOfEventCode(event)));
    }
    mem_deref(mb);
    return 0;
}
