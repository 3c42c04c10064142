#pragma once

#include "audio/Capture.h"
#include "audio/CaptureConversion.h"
#include "audio/Greeting.h"
#include "audio/LinePlayer.h"
#include "audio/LineRecorder.h"
#include "audio/RecordingWriter.h"
#include "records/RecordLists.h"

#include <memory>

struct Core;

// The recording pipeline of one run: capture, writer, greeting, the line's
// player and the record lists, wired to each other and to the core's hooks (StartRecording,
// StopRecording, StartGreeting, DisableTimer2, DisableTimer3) and core.recordLists. The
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
};

std::unique_ptr<RecordingPipeline> InstallRecording(Core& core,
                                                    std::unique_ptr<CaptureConversion> conversion);
