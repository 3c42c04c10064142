#pragma once

#include <QByteArray>

struct sa;
struct sdp_media;
struct sdp_session;

// Our side of SDP offer and answer, on libre's SDP: the formats a SIP line
// takes (G.711 mu-law and A-law, 20 ms packets, RFC 4733 telephone-events) and
// what it uses of the far end's description.
struct SipMediaChoice {
    int pt = -1; // the payload type of the audio both sides have, or -1
    bool alaw = false;
    int televPt = -1; // the far end's telephone-event payload type, or -1
};

// A session offering our formats on `local` with audio on `port`; libre error code.
int MakeSipSdp(sdp_session** session, sdp_media** media, const sa& local, unsigned short port);

// What the call uses of the far end's description (decoded into `media`).
SipMediaChoice ChooseSipMedia(const sdp_media* media);

// Whether the far end's audio in `media` can reach a socket of address family
// `af`: a stream it has not turned down (port 0, or a profile we do not speak)
// at an address of that family.
bool SipAudioReachable(const sdp_media* media, int af);

// The whole path of an offer from the network: decoded into a fresh session of
// ours, answered, and the choice made; an empty answer when it could not be
// decoded. (The fuzz target drives it.)
QByteArray AnswerSipOffer(const QByteArray& offer, SipMediaChoice* choice);
