#pragma once

#include "base/WatchedFile.h"

#include <QString>
#include <QStringList>
#include <array>

// The model behind the two rule editor windows (frmSetRings, frmSetTime). It edits
// Rings.txt and its own list only; the table loaded at start-up is untouched, so
// edits take effect at the next start.
//
// List entries show the weekday digits as names: "3,08:30:00-17:45:00,Mon,Tue".
class RingRuleEditor {
public:
    explicit RingRuleEditor(QString ringsPath) : m_path(ringsPath), m_file(std::move(ringsPath)) {}

    // The fields of frmSetTime.
    struct NewRule {
        QString rings = QStringLiteral("8");                                // Text1, one character
        QString fromHours, fromMinutes, toHours, toMinutes;                 // Text2..Text5
        std::array<bool, 7> days{true, true, true, true, true, true, true}; // SUN..SAT
    };
    enum class Field { None, Rings, FromHours, FromMinutes, ToHours, ToMinutes };
    enum class AddStatus {
        Added,
        EmptyTime,
        FieldOutOfRange,
        EmptyRings,
        TooManyRules,
        WriteFailed
    };
    struct AddResult {
        AddStatus status = AddStatus::Added;
        Field focus = Field::None; // where the dialog puts the focus back
        QString error;             // the reason of a failed write
    };

    // Fills the list from Rings.txt; a missing file leaves the list as it is.
    // Empty lines are not listed.
    void ListRingRules();
    const QStringList& lstRingEntry() const { return m_list; }

    // Removes entry `index` and rewrites the whole file from the remaining list (an
    // empty file when none remains). An index outside the list does nothing. When
    // the file was edited by hand since it was listed, the list is read from it
    // again first and the entry shown at `index` is removed from that (nothing,
    // when it is gone), so the edit is kept.
    // Returns the reason when the file could not be written (also shown in a
    // message box); the list then keeps the entry, as the file does.
    [[nodiscard]] QString cmdDeleteEntry(int index);

    // "OK" of frmSetTime: checks the fields, appends the rule to the file
    // (creating it) and refreshes the list. Empty time fields, a twenty-first rule
    // and a failed write are also shown in a message box; fields out of range and
    // an empty ring count only send the focus back.
    [[nodiscard]] AddResult AddRule(const NewRule& rule);

    // The field check on leaving a time field: hours 0..23, minutes 0..59, by the
    // numeric value of the text. Other fields always pass.
    static bool FieldInRange(Field field, const QString& text);
    static QString ListText(const QString& fileLine);
    static QString FileLine(const QString& listEntry);
    static QString BuildLine(const NewRule& rule);

private:
    // The file's lines as list entries; the reason when it cannot be read.
    [[nodiscard]] QString readList(QStringList& list);

    QString m_path;
    WatchedFile m_file; // the version m_list was read from or written as
    QStringList m_list;
};
