// The call information of a ringing call as caller identity reads it: the flags,
// the number and the name a line delivers, whatever bytes they hold. The number
// becomes part of a recording's file name and the journal, so whatever arrives
// must leave a name that stays in the recording folder and reads back, and a
// number and name of text only.
#include "calls/CallerId.h"
#include "audio/RecordingName.h"
#include "base/Clock.h"
#include "base/Core.h"
#include "base/SettingsStore.h"
#include "base/StatusJournal.h"
#include "dialer/PhoneBook.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/support/RefusingTelephony.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

class StillClock final : public Clock {
public:
    std::int64_t nowMs() const override { return 0; }
    QDateTime localNow() const override { return QDateTime(QDate(2001, 9, 6), QTime(10, 0)); }
    std::unique_ptr<Timer> createTimer(std::function<void()>) override
    {
        return std::make_unique<NoTimer>();
    }
    OneShot singleShot(int, std::function<void()>) override { return {}; }
    std::unique_ptr<Wake> createWake(std::function<void()>) override
    {
        return std::make_unique<NoWake>();
    }
    void processEvents() override {}

private:
    class NoWake final : public Wake {
    public:
        void post() override {}
    };
    class NoTimer final : public Timer {
    public:
        void setInterval(int ms) override { m_interval = ms; }
        int interval() const override { return m_interval; }
        void setEnabled(bool e) override { m_enabled = e; }
        bool isEnabled() const override { return m_enabled; }

    private:
        int m_interval = 0;
        bool m_enabled = false;
    };
};

class OneCall final : public RefusingTelephony {
public:
    LineCallInfo info;
    std::int32_t lineGetCallInfo(std::uint32_t, LineCallInfo& out) override
    {
        out = info;
        return 0;
    }
};

struct World {
    World()
    {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        const QString data = dir.path() + QStringLiteral("/data");
        QDir().mkpath(data + QStringLiteral("/LogFiles"));
        settings = std::make_unique<SettingsStore>(dir.path() + QStringLiteral("/Parlowin.ini"),
                                                   data + QStringLiteral("/settings.txt"));
        journal = std::make_unique<StatusJournal>(clock, data);
        core = std::make_unique<Core>(clock, *settings, *journal, data);
        core->telephony = &lines;
        core->hooks.ClearCallerIdPopup = [] {};
        core->hooks.ShowCallerIdPopup = [](int, const QString&, const QString&) {};
        core->hooks.PutDialOutNumber = [](const QString&) {};
        phoneBook = std::make_unique<PhoneBook>(data + QStringLiteral("/PhoneBook.txt"));
    }
    QTemporaryDir dir;
    StillClock clock;
    OneCall lines;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<StatusJournal> journal;
    std::unique_ptr<Core> core;
    std::unique_ptr<PhoneBook> phoneBook;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World w;
    if (size < 4)
        return 0;
    // Flags, then the number and the name as the line's bytes, split at the first 0xFF.
    std::uint32_t flags = 0;
    std::memcpy(&flags, data, 4);
    const QByteArray rest(reinterpret_cast<const char*>(data) + 4, qsizetype(size) - 4);
    const qsizetype split = rest.indexOf('\xff');
    w.lines.info.callerIdFlags = flags;
    w.lines.info.callerId = QString::fromUtf8(split < 0 ? rest : rest.left(split));
    w.lines.info.callerIdName = split < 0 ? QString() : QString::fromUtf8(rest.mid(split + 1));

    LineState& line = w.core->lineTable.line[1];
    line = LineState{};
    line.hCall = 7;
    w.core->lineTable.callerNumber.clear();
    OnCallerId(*w.core, *w.phoneBook, 1);

    const QString number = w.core->lineTable.callerNumber;
    FUZZ_CHECK(!number.contains(QChar(0)));
    if (!(flags & tapi::LINECALLPARTYID_ADDRESS))
        FUZZ_CHECK(number == QStringLiteral("UNKNOWN"));
    // Whatever arrived, the caller keeps an identity of text only.
    for (const QString& text : {number, w.core->lineTable.callerName}) {
        FUZZ_CHECK(text.toUtf8().size() <= 2001);
        for (QChar c : text) {
            const QChar::Category kind = c.category();
            FUZZ_CHECK(kind != QChar::Other_Control && kind != QChar::Other_Format &&
                       kind != QChar::Separator_Line && kind != QChar::Separator_Paragraph);
        }
    }
    FUZZ_CHECK(!line.callerSuffix.isEmpty());
    {
        FUZZ_CHECK(line.callerSuffix == u'~' + number);
        // The recording's name: one file name, inside the folder, that reads back
        // as a recording with the same kind and time.
        const QString name = QStringLiteral("M") + RecordingTimestamp(w.clock.localNow()) +
                             SafeCallerSuffix(line.callerSuffix) + QStringLiteral(".wav");
        FUZZ_CHECK(!name.contains(u'/') && !name.contains(QChar(0)));
        FUZZ_CHECK(name.toUtf8().size() <= 255);
        const RecordingNameParts parts = ParseRecordingName(name);
        FUZZ_CHECK(parts.valid && parts.kind == u'M');
        FUZZ_CHECK(parts.start == w.clock.localNow());
    }
    return 0;
}
