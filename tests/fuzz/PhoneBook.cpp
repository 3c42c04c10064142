// PhoneBook.txt as start-up and the dial-out window read it, and the records
// the window writes back.
#include "dialer/PhoneBook.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

namespace {

bool ShowsNoControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

bool Trimmed(const QString& text)
{
    return !text.startsWith(u' ') && !text.endsWith(u' ');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView content(data, static_cast<qsizetype>(size));
    const PhoneBookTable table = ParsePhoneBook(content);
    std::vector<PhoneBookEntry> present;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const PhoneBookEntry& e = table[i];
        FUZZ_CHECK(e.name.size() == kPhoneBookNameBytes && e.tele.size() == kPhoneBookTeleBytes);
        // Records past the end of the file read as absent.
        if (static_cast<std::size_t>(i) * kPhoneBookRecordBytes >= size)
            FUZZ_CHECK(!e.present());
        // A record is its bytes: written back, it reads as the same record.
        const QByteArray record = e.toRecord();
        FUZZ_CHECK(record.size() == kPhoneBookRecordBytes);
        const PhoneBookEntry again = PhoneBookEntry::fromRecord(record);
        FUZZ_CHECK(again.name == e.name && again.tele == e.tele);
        // What the lists and the journal show holds no control character.
        FUZZ_CHECK(ShowsNoControlCharacter(e.listName()) && ShowsNoControlCharacter(e.listTele()));
        FUZZ_CHECK(Trimmed(e.nameText()) && Trimmed(e.teleText()));
        if (e.present())
            present.push_back(e);
    }
    // The dial-out window rewrites the book with its present entries: read back,
    // they are the same entries in the same order, without gaps.
    const QByteArray rewritten = SerializePhoneBook(present);
    FUZZ_CHECK(rewritten.size() == qsizetype(present.size()) * kPhoneBookRecordBytes);
    const PhoneBookTable back = ParsePhoneBook(rewritten);
    for (std::size_t i = 0; i < back.size(); ++i) {
        FUZZ_CHECK(back[i].present() == (i < present.size()));
        if (i < present.size())
            FUZZ_CHECK(back[i].name == present[i].name && back[i].tele == present[i].tele);
    }
    // An entry typed from what a record shows fits its fields and is cut at a
    // character boundary: it shows a prefix of what was typed.
    for (std::size_t i = 0; i < std::min<std::size_t>(present.size(), 4); ++i) {
        const QString name = present[i].listName() + present[i].listTele();
        const PhoneBookEntry typed = PhoneBookEntry::make(name, present[i].listTele());
        FUZZ_CHECK(typed.name.size() == kPhoneBookNameBytes);
        FUZZ_CHECK(typed.tele.size() == kPhoneBookTeleBytes);
        QString shown = typed.listName();
        while (shown.endsWith(u' '))
            shown.chop(1);
        FUZZ_CHECK(name.startsWith(shown));
        FUZZ_CHECK(typed.present());
    }
    return 0;
}
