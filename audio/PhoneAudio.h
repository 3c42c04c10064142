#pragma once

#include "base/ResultOr.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

// Recordings are TrueSpeech WAVE files, which no phone or mail program plays.
// What leaves the computer (a mailed message, "Save as") is MP3 instead: the one
// format that every phone's mail app plays, older iPhones included, whose Mail
// and Safari do not play Ogg Opus. Opus would be a third smaller at the same
// clarity, but a message that does not play is worth nothing; a minute of
// telephone speech is 240 KB of MP3, which no mailbox refuses.
//
// Mono, 16 kHz, 32 kbit/s constant rate: MPEG-2 layer III, which every MP3
// decoder plays (8 kHz would need the unofficial MPEG-2.5 some players lack),
// and 16 kHz keeps all of the line's 4 kHz of speech.
constexpr int kPhoneAudioRateHz = 16000;
constexpr int kPhoneAudioBitRate = 32000;
inline const QString kPhoneAudioSuffix = QStringLiteral(".mp3");
inline const QString kPhoneAudioMimeType = QStringLiteral("audio/mpeg");

// The line's PCM (8 kHz, 16-bit, mono) as an MP3 file's bytes.
ResultOr<QByteArray> EncodePhoneAudio(const std::vector<std::int16_t>& linePcm);

// A recording (any WAVE FFmpeg decodes, TrueSpeech included) as an MP3 file's
// bytes, and its length in milliseconds.
struct PhoneAudio {
    QByteArray bytes;
    std::int64_t lengthMs = 0;
};
ResultOr<PhoneAudio> TranscodeToPhoneAudio(const QString& recordingPath);

// Transcodes and writes `target` atomically.
Result SavePhoneAudio(const QString& recordingPath, const QString& target);

// A file name a person understands, safe on every file system:
// "<lead> ALICE SMITH 5551234 2026-12-16 14-03.mp3". Separators, control
// characters and what FAT or NTFS refuse become "_"; an empty name or number
// is left out; the whole stays well inside 255 bytes.
QString PhoneAudioFileName(const QString& lead, const QString& name, const QString& number,
                           const QDateTime& start);
