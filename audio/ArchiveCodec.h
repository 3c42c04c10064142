#pragma once

#include "records/RecordingArchive.h"

// The archive's MP3s: the same MP3 a mail or the web pages carry (PhoneAudio.h),
// read back by FFmpeg's decoder.
recordingarchive::Codec PhoneAudioArchiveCodec();
