#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// Checks of a finished recording against what the far end said, for the
// end-to-end tests: decoding goes through libavcodec's own TrueSpeech decoder,
// never through ours.

// The "data" chunk of a RIFF WAVE file, found by walking its chunks. False with
// `why` set when the file is not a RIFF WAVE file or has no data chunk.
bool ReadWaveDataChunk(const QString& path, QByteArray& data, QString* why);

// Decodes a TrueSpeech recording file with FFmpeg to 8 kHz mono samples.
bool DecodeRecordingWithFfmpeg(const QString& path, std::vector<std::int16_t>& pcm, QString* why);

// The lag (test[n + lag] lines up with reference[n]) that best aligns `test` with
// `reference`, searched over the whole of both: first on 10 ms log-energy
// envelopes, then sample by sample around the envelope's best match.
int AlignSpeech(const std::vector<std::int16_t>& reference, const std::vector<std::int16_t>& test);
