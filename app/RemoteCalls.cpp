/*
 * Connects the sessions of the owner's calls to the rest of the program. MakeHost fills a
 * RemoteHost with callbacks over the record lists, the catalogue, the spoken prompts and the away
 * state, and the constructor hands it to the sessions, then installs the hooks for discarding a
 * message and journaling a lock-out. The callbacks capture references, so the core, pipeline, rows
 * and away state must outlive them.
 */
#include "app/RemoteCalls.h"

#include "app/CallRows.h"
#include "audio/PcmWaveWriter.h"
#include "audio/RecordingPipeline.h"
#include "audio/SpokenPrompts.h"
#include "base/AtomicFile.h"
#include "base/Core.h"
#include "base/SettingsStore.h"
#include "rules/Away.h"

namespace {

constexpr int kLockedOutText = 1253;

// A failed lookup or a missing row still gives a message with its name and path; only the time and
// number stay at their defaults.
RemoteMessage Describe(Core& core, CallRows& rows, const QString& name)
{
    RemoteMessage m;
    m.name = name;
    m.path = core.lineTable.saveFolder + name;
    const ResultOr<std::optional<CallRow>> row = rows.catalogue().findFile(name);
    if (row.ok() && row.value()) {
        m.when = row.value()->started;
        m.number = row.value()->number;
    }
    return m;
}

RemoteHost MakeHost(Core& core, RecordingPipeline& pipeline, CallRows& rows, Away& away)
{
    RecordLists& lists = pipeline.lists;
    // Built anew for each prompt, so the language base in force at that moment applies.
    const auto prompts = [&core] {
        return SpokenPrompts(core.dataFolder, core.texts.languageBase());
    };
    RemoteHost host;
    host.unheard = [&core, &rows, &lists] {
        std::vector<RemoteMessage> out;
        for (const QString& name : lists.lstUnread())
            out.push_back(Describe(core, rows, name));
        return out;
    };
    host.heard = [&core, &rows, &lists] {
        std::vector<RemoteMessage> out;
        const QStringList& recent = lists.lstLastTen();
        // Walks the list from its end and keeps names starting with A: A1, D2, A3 comes out as A3,
        // A1.
        for (qsizetype i = recent.size() - 1; i >= 0; --i)
            if (recent[i].startsWith(u'A'))
                out.push_back(Describe(core, rows, recent[i]));
        return out;
    };
    host.markHeard = [&rows, &lists](const QString& name) {
        // The catalogue keeps the first hearing: by phone, before the lists
        // report the move as heard elsewhere.
        rows.heard(name, QStringLiteral("phone"));
        const qsizetype index = lists.lstUnread().indexOf(name);
        if (index >= 0)
            lists.MarkHeard(static_cast<int>(index));
    };
    host.remove = [&lists](const QString& name) {
        // The unread list is searched first and the return ends the search, so at most one entry
        // goes; a name in neither list changes nothing.
        for (const bool unread : {true, false}) {
            const qsizetype index = (unread ? lists.lstUnread() : lists.lstLastTen()).indexOf(name);
            if (index >= 0) {
                lists.DeleteEntry(unread, static_cast<int>(index));
                return;
            }
        }
    };
    host.sentence = [prompts](const QString& id) { return QStringList{prompts().sentence(id)}; };
    host.count = [prompts](int count) { return prompts().newMessageCount(count); };
    host.header = [prompts](int ordinal, const QDateTime& when, const QString& number) {
        return prompts().messageHeader(ordinal, when, number);
    };
    host.writeReview = [&core](int line, const QByteArray& samples) {
        // The line number in the name keeps two lines from overwriting each other's review; an
        // empty path tells the caller that writing failed.
        const QString path =
            Capture::captureFolder(core) + QStringLiteral("greeting-by-phone%1.wav").arg(line);
        const QByteArray file =
            PcmWaveWriter::Header(8000, static_cast<quint32>(samples.size())) + samples;
        return WriteFileAtomically(path, file).ok() ? path : QString();
    };
    host.keepGreeting = [&core](const QByteArray& samples) {
        const QByteArray file =
            PcmWaveWriter::Header(8000, static_cast<quint32>(samples.size())) + samples;
        return WriteFileAtomically(core.dataFile(QStringLiteral("Greeting.wav")), file).ok();
    };
    // By phone there is no date to type: Away goes on until it is switched off.
    host.switchAway = [&away] {
        if (away.isOn())
            away.switchOff();
        else
            (void)away.switchOn(QStringLiteral("always"));
        // The result of switchOn is dropped, so the state is read back here.
        return away.isOn();
    };
    return host;
}

} // namespace

QString RemoteLockEndText(const QDateTime& until)
{
    return until.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The header declares access before sessions, so it is already constructed when sessions receives
// it; keep that order.
RemoteCalls::RemoteCalls(Core& core, RecordingPipeline& pipeline, CallRows& rows, Away& away)
    : access(core.settings, [&core] { return core.clock.localNow(); }),
      sessions(core, pipeline.player, pipeline.lineRecorder, access,
               MakeHost(core, pipeline, rows, away))
{
    sessions.discardMessage = [&pipeline](int n) { pipeline.capture.DiscardRecording(n); };
    access.lockedOut = [&core](const QDateTime& until) {
        core.LogStatus(core.LoadText(kLockedOutText) + RemoteLockEndText(until));
    };
}
