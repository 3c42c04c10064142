/*
 * Joins the recording parts and plugs them into the core's hooks, through which recordings and
 * greetings are started and stopped. A start passes the guard, then the capture, then the notice;
 * a stop goes to the capture and then the notice. The hooks hold a pointer to this object, so the
 * destructor clears them before the members go.
 */
#include "audio/RecordingPipeline.h"

#include "base/Core.h"

// The capture and the writer dereference conversion while being built, so conv must not be null
// and conversion must be declared ahead of them.
RecordingPipeline::RecordingPipeline(Core& c, std::unique_ptr<CaptureConversion> conv)
    : core(c), conversion(std::move(conv)), lists(c.settings), capture(c, *conversion),
      writer(c, capture, *conversion), player(c, capture), lineRecorder(c, capture),
      greeting(c, capture, player), notice(c), guard(c)
{
    core.recordLists = &lists;
    core.hooks.StartRecording = [this](int line, const QString& kind, const QString& number) {
        // When the guard refuses, the capture is never asked.
        const bool started =
            guard.allowsRecording(line, kind) && capture.StartRecording(line, kind, number);
        // The notice ends itself on a line that is not recording, so it follows a successful
        // start.
        if (started)
            notice.Start(line, kind);
        return started;
    };
    core.hooks.StopRecording = [this](int line) {
        capture.StopRecording(line);
        notice.Stop(line);
    };
    capture.captureFileRefused = [this](int) { (void)guard.check(); };
    core.hooks.StartGreeting = [this](int line) { greeting.StartGreeting(line); };
    core.hooks.StopGreeting = [this](int line) { greeting.StopGreeting(line); };
    core.hooks.DisableTimer2 = [this](int line) {
        if (line >= 0 && line < 4)
            capture.Timer2(line).stop();
    };
    core.hooks.DisableTimer3 = [this](int line) {
        if (line >= 0 && line < 4)
            greeting.Timer3(line).stop();
    };
}

RecordingPipeline::~RecordingPipeline()
{
    // Lists that someone else has since put there are left alone.
    if (core.recordLists == &lists)
        core.recordLists = nullptr;
    capture.captureFileRefused = nullptr;
    core.hooks.StartRecording = nullptr;
    core.hooks.StopRecording = nullptr;
    core.hooks.StartGreeting = nullptr;
    core.hooks.StopGreeting = nullptr;
    core.hooks.DisableTimer2 = nullptr;
    core.hooks.DisableTimer3 = nullptr;
}

std::unique_ptr<RecordingPipeline> InstallRecording(Core& core,
                                                    std::unique_ptr<CaptureConversion> conversion)
{
    // The caller owns the pipeline; dropping the result unhooks recording at once.
    return std::make_unique<RecordingPipeline>(core, std::move(conversion));
}
