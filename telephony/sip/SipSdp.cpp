/*
 * Builds the SDP session a call describes itself with and reads from it what the far end's side
 * leaves usable. MakeSipSdp fills a session with one audio stream; once libre has decoded the far
 * end's SDP into that session, ChooseSipMedia and SipAudioReachable read the outcome from its
 * media line. AnswerSipOffer runs build, decode, encode and choice in that order.
 */
#include "telephony/sip/SipSdp.h"

#include "telephony/sip/SipLibre.h"

// Each step runs only if the one before it succeeded. A failure can leave a session in `*session`,
// which the caller still has to release.
int MakeSipSdp(sdp_session** session, sdp_media** media, const sa& local, unsigned short port)
{
    int err = sdp_session_alloc(session, &local);
    if (!err)
        err = sdp_media_add(media, *session, "audio", port, "RTP/AVP");
    if (!err)
        err = sdp_format_add(nullptr, *media, false, "0", "PCMU", 8000, 1, nullptr, nullptr,
                             nullptr, false, nullptr);
    if (!err)
        err = sdp_format_add(nullptr, *media, false, "8", "PCMA", 8000, 1, nullptr, nullptr,
                             nullptr, false, nullptr);
    // Events 0-15 are the sixteen DTMF keys: the digits, star, hash and A to D.
    if (!err)
        err = sdp_format_add(nullptr, *media, false, "101", telev_rtpfmt, 8000, 1, nullptr, nullptr,
                             nullptr, false, "0-15");
    // At 8000 Hz, 20 ms is 160 samples a packet.
    if (!err)
        err = sdp_media_set_lattr(*media, true, "ptime", "%u", 20u);
    return err;
}

SipMediaChoice ChooseSipMedia(const sdp_media* media)
{
    SipMediaChoice choice;
    // The far end's order of preference decides between the two laws.
    const list* offered = sdp_media_format_lst(media, false);
    // The first match wins: an offer listing 8 before 0 gives pt 8 and A-law, and 97 mapped to
    // PCMA/8000 gives pt 97.
    for (le* e = offered ? list_head(offered) : nullptr; e; e = e->next) {
        const auto* fmt = static_cast<const sdp_format*>(e->data);
        if (!fmt)
            continue;
        // A static payload type means what it is assigned, whatever an rtpmap
        // line claims for it; only a dynamic one (96 and up) is named by its rtpmap.
        const bool dynamic = fmt->pt >= 96;
        const bool named = dynamic && fmt->name && fmt->srate == 8000;
        const bool ulaw = dynamic ? named && str_casecmp(fmt->name, "PCMU") == 0 : fmt->pt == 0;
        const bool alaw = dynamic ? named && str_casecmp(fmt->name, "PCMA") == 0 : fmt->pt == 8;
        if (ulaw || alaw) {
            choice.pt = fmt->pt;
            choice.alaw = alaw;
            break;
        }
    }
    if (const sdp_format* ev = sdp_media_rformat(media, telev_rtpfmt))
        choice.televPt = ev->pt;
    return choice;
}

bool SipAudioReachable(const sdp_media* media, int af)
{
    const sa* addr = sdp_media_raddr(media);
    return addr && sdp_media_rport(media) != 0 && sa_af(addr) == af;
}

QByteArray AnswerSipOffer(const QByteArray& offer, SipMediaChoice* choice)
{
    sa local{};
    // The address and port only fill in the SDP text; no socket is opened here.
    sa_set_str(&local, "127.0.0.1", 0);
    sdp_session* session = nullptr;
    sdp_media* media = nullptr;
    QByteArray answer;
    mbuf* in = mbuf_alloc(static_cast<std::size_t>(offer.size()) + 1);
    if (in && MakeSipSdp(&session, &media, local, 40000) == 0) {
        (void)mbuf_write_mem(in, reinterpret_cast<const std::uint8_t*>(offer.constData()),
                             static_cast<std::size_t>(offer.size()));
        // Writing left the position at the end, and decoding reads from the position on.
        in->pos = 0;
        mbuf* out = nullptr;
        if (sdp_decode(session, in, true) == 0 && sdp_encode(&out, session, false) == 0) {
            answer = QByteArray(reinterpret_cast<const char*>(out->buf),
                                static_cast<qsizetype>(out->end));
            if (choice)
                *choice = ChooseSipMedia(media);
        }
        mem_deref(out);
    }
    mem_deref(in);
    // The media line belongs to the session and goes with it.
    mem_deref(session);
    return answer;
}
