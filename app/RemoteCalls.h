#pragma once

#include "calls/RemoteSession.h"
#include "messages/RemoteAccess.h"

#include <memory>

struct Core;
class CallRows;
class RecordLists;
struct RecordingPipeline;
class Away;

// The owner's calls joined to the program: the record lists say which messages
// there are and take what the owner did, the catalogue says when each came and
// from whom, the spoken prompts say it in the interface language.
// When a lock-out ends, as the journal and the owner's notice say it.
QString RemoteLockEndText(const QDateTime& until);

struct RemoteCalls {
    RemoteCalls(Core& core, RecordingPipeline& pipeline, CallRows& rows, Away& away);

    RemoteAccess access;
    RemoteSessions sessions;
};
