#pragma once

#include "audio/Capture.h"
#include "audio/CaptureConversion.h"
#include "audio/DiskGuard.h"
#include "audio/Greeting.h"
#include "audio/LinePlayer.h"
#include "audio/LineRecorder.h"
#include "audio/RecordingNotice.h"
#include "audio/RecordingWriter.h"
#include "records/RecordLists.h"

#include <memory>

struct Core;

// The recording pipeline of one run: capture, writer, greeting, the line's
// player, the record lists and the recording notice, wired to each other and to
// the core's hooks (StartRecording, StopRecording, StartGreeting, DisableTimer2,
// DisableTimer3) and core.recordLists; the disk guard refuses a recording the
// disk has no room for. The
// assembly keeps it alive for the whole run; destroying it removes the hooks.
struct RecordingPipeline {
    RecordingPipeline(Core& core, std::unique_ptr<CaptureConversion> conversion);
    ~RecordingPipeline();

    Core& core;
    std::unique_ptr<CaptureConversion> conversion;
    RecordLists lists;
    Capture capture;
    RecordingWriter writer;
    // What plays into each line: the greeting, and the owner's calls.
    LinePlayer player;
    // A greeting spoken by phone.
    LineRecorder lineRecorder;
    Greeting greeting;
    // Played into the line while a conversation is recorded ([Notice]).
    RecordingNotice notice;
    // Free space: every recording asks it first.
    DiskGuard guard;
};

std::unique_ptr<RecordingPipeline> InstallRecording(Core& core,
                                                    std::unique_ptr<CaptureConversion> conversion);
