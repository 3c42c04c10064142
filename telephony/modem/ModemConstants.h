#pragma once

// The voice-modem lines' time-outs, thresholds and status texts, said once for
// the line and the backend that owns the lines.
struct ModemConstants {
    static constexpr int kCommandMs = 3000;      // an ordinary command's answer
    static constexpr int kAnswerMs = 5000;       // going off hook
    static constexpr int kDialMs = 90000;        // dialling until answered or refused
    static constexpr int kReopenMs = 3000;       // between attempts to reopen a lost port
    static constexpr int kReprobeMs = 30000;     // an awaited port there but with no modem
    static constexpr int kProbeAnswerMs = 400;   // an awaited modem's answers when it appears
    static constexpr int kStreamGapMs = 4000;    // receive stream silent this long: a fault
    static constexpr int kTickMs = 20;           // pacing of the audio going out
    static constexpr int kLeadMs = 300;          // audio kept queued in the modem ahead of time
    static constexpr int kFirstGiveUpMs = 10000; // ringing stopped when no ring came this long
    static constexpr int kCallerIdQuietMs = 300; // caller identity lines end when none follows
    // A modem known to report dial tones that are not there is believed only
    // when it reports one again this long after the first, while recording.
    static constexpr int kDialToneAgainMinMs = 1000;
    static constexpr int kDialToneAgainMaxMs = 8000;
    // Near-silence from the line this long ends a message, as the modem's own
    // silence detection (asked for with the same length) would: some modems
    // refuse it, some accept it and never report. A conversation (picked up on
    // an extension, or dialled) may go quiet far longer, a caller on hold
    // without music, and ends on the modem's reports or on a minute of quiet.
    static constexpr int kSilenceEndsCallMs = 7000;
    static constexpr int kSilenceEndsConversationMs = 60000;
    // Hanging up by DTR: held low this long, then the modem is given time to
    // come back before it is set up again (some hang up only seconds later).
    static constexpr int kDtrLowMs = 1000;
    static constexpr int kDtrSettleMs = 2000;
    static constexpr int kQuietRms = 200; // of 16-bit samples, about -44 dB of full scale

    // Status lines (TextTable ids) with the line and a detail.
    static constexpr int kTextFault = 1500;
    static constexpr int kTextBack = 1501;
    static constexpr int kTextFeatureMissing = 1502;
    static constexpr int kTextMissing = 1503;
};
