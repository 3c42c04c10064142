#pragma once

#include "base/Result.h"
#include "base/WatchedFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

// PhoneBook.txt in the data folder: fixed records of 128 bytes without a header,
// record n (from 1) at byte (n - 1) × 128. Bytes 0..29 are the name, 30..44 the
// number, both UTF-8 filled up with blanks (0x20); bytes 45..127 carry nothing
// (written as zero bytes, ignored when read). A record whose number field is 15
// zero bytes is absent; a record past the end of the file reads as zero bytes, a
// record cut short by the end of the file as its bytes followed by zero bytes.
// Records past the 300th are never read.
constexpr int kPhoneBookCapacity = 300;
constexpr int kPhoneBookRecordBytes = 128;
constexpr int kPhoneBookNameBytes = 30;
constexpr int kPhoneBookTeleBytes = 15;

// `text` as a field of `widthBytes` bytes: UTF-8, cut at the last character
// boundary that fits (never inside a multi-byte sequence), then blank-filled.
[[nodiscard]] QByteArray PhoneBookField(const QString& text, int widthBytes);

// One record in memory, its fields exactly as stored.
struct PhoneBookEntry {
    QByteArray name = QByteArray(kPhoneBookNameBytes, '\0');
    QByteArray tele = QByteArray(kPhoneBookTeleBytes, '\0');

    // An entry typed in: each text cut or blank-filled to its field. Nothing is
    // validated; an empty number is stored as blanks and is present.
    [[nodiscard]] static PhoneBookEntry make(const QString& name, const QString& tele);
    // The first 128 bytes of `record`, a shorter one completed with zero bytes.
    [[nodiscard]] static PhoneBookEntry fromRecord(QByteArrayView record);
    [[nodiscard]] QByteArray toRecord() const;

    [[nodiscard]] bool present() const { return tele != QByteArray(kPhoneBookTeleBytes, '\0'); }
    // As the window lists them: decoded, trailing blanks kept. Text ends at the
    // first zero byte and bytes that are not UTF-8 show as U+FFFD, so a damaged
    // file shows what it can and never puts control bytes into a list or the
    // journal.
    [[nodiscard]] QString listName() const;
    [[nodiscard]] QString listTele() const;
    // With blanks (and only blanks) removed at both ends: the name journaled for
    // a caller, the number compared with a caller's and put into the dial field.
    [[nodiscard]] QString nameText() const;
    [[nodiscard]] QString teleText() const;

    friend bool operator==(const PhoneBookEntry&, const PhoneBookEntry&) = default;
};

using PhoneBookTable = std::array<PhoneBookEntry, kPhoneBookCapacity>;

// Records 1..300 of a file's content: index i holds record i + 1.
[[nodiscard]] PhoneBookTable ParsePhoneBook(QByteArrayView content);
// The entries as records 1, 2, 3..., without gaps.
[[nodiscard]] QByteArray SerializePhoneBook(const std::vector<PhoneBookEntry>& entries);

// The phone book: the process-wide table `phoneBook` that caller identity reads,
// and the file that the dial-out window edits. The table changes only through
// LoadPhoneBook (start-up and the dial-out window's Exit), so an entry added or
// deleted reaches the caller-name lookup at the next load. The file may be
// edited by hand or by another program while the window is open: a change is
// made to what the file holds when it is made, never to an older reading.
class PhoneBook {
public:
    explicit PhoneBook(QString path) : m_path(path), m_file(std::move(path)) {}

    // A missing file leaves the table as it is; otherwise records 1..300 replace
    // it, so entries left from an earlier load are cleared. A file that exists
    // but cannot be read also leaves the table and is reported on standard error.
    void LoadPhoneBook();
    [[nodiscard]] const PhoneBookTable& phoneBook() const { return m_table; }
    // Names (blanks removed) of every present entry of the table whose number,
    // blanks removed, equals `callerNumber` exactly; in table order.
    [[nodiscard]] QStringList FindNames(const QString& callerNumber) const;

    // The present records of the file in record order, as the dial-out window
    // lists them; a missing file lists nothing. The entries and the file's
    // version are remembered as the list that the window shows.
    [[nodiscard]] Result ReadEntries(std::vector<PhoneBookEntry>& entries);
    // Append after the entries the file holds, or remove the entry the window
    // listed at `index` (the file is read again first when it changed on disk
    // since it was listed: that entry is removed, wherever it now stands, and a
    // delete is refused when it is gone). The file is rewritten whole and
    // atomically with the entries in record order, so a crash leaves the old
    // book or the new one, never a torn one. A book of 300 entries refuses a
    // 301st (it could never be read back); a file that cannot be read is not
    // replaced.
    [[nodiscard]] Result AddEntry(const QString& name, const QString& tele);
    [[nodiscard]] Result DeleteEntry(int index);

    [[nodiscard]] const QString& path() const { return m_path; }

private:
    // The one way the file is written: the entries as the file holds them now,
    // changed by `edit`, written whole.
    [[nodiscard]] Result change(const std::function<Result(std::vector<PhoneBookEntry>&)>& edit);

    QString m_path;
    PhoneBookTable m_table{};
    WatchedFile m_file;                   // the version that m_listed was read from or written as
    std::vector<PhoneBookEntry> m_listed; // what the window was last given to show
    bool m_listedKnown = false;
};
