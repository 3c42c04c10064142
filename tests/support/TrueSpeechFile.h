#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// A recording file as the program writes it (the 90-byte header, TrueSpeech
// blocks) made from 8 kHz mono PCM by our encoder.
void WriteTrueSpeechRecording(const QString& path, const std::vector<std::int16_t>& samples);
