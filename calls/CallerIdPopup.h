#pragma once

#include "base/Clock.h"
#include "base/LineTable.h"

#include <QObject>
#include <QString>
#include <array>
#include <memory>

struct Core;

// The caller identity pop-up `frmPopCallID` without its widgets: one row per
// line (enabled or greyed, number, name), the display time field `Text1` and
// the display timer `Timer1`. The window (frmPopCallID) shows this model.
//
// The pop-up is loaded by the first caller identity after it was last closed,
// shown or not: loading takes `Config`/`PopCallIDTime` (default "15"; above 60
// it becomes "59") into Text1 and runs Timer1 for that many seconds (0 or not a
// number: it never fires and the pop-up stays until the program ends). When
// Timer1 fires, the pop-up closes and its rows are blank and greyed at the next
// load. While popCallerId is 1, each caller identity shows the pop-up and
// restarts the timer; otherwise the timer runs from the load and nothing is shown.
class CallerIdPopup : public QObject {
    Q_OBJECT
public:
    struct Row {
        bool enabled = false;
        QString number; // shown as plain text, never interpreted
        QString name;
    };

    explicit CallerIdPopup(Core& core);
    ~CallerIdPopup() override;

    bool loaded() const { return m_loaded; }
    bool visible() const { return m_visible; }
    const std::array<Row, kLineCount>& rows() const { return m_rows; }
    const QString& Text1() const { return m_text1; }

    // Greys every row; the captions stay. Loads the pop-up when it is not loaded.
    void ClearCallerIdPopup();
    // Fills row `line` and enables it; with popCallerId 1 shows the pop-up and
    // restarts its display time (letting pending events run in between).
    void ShowCaller(int line, const QString& number, const QString& name);
    // The display time typed in: stored as `Config`/`PopCallIDTime` only when its
    // numeric value is above 5 and below 60.
    void Text1_Change(const QString& text);

    Timer& Timer1() { return *m_timer1; }
    void Timer1_Timer();

signals:
    void changed();

private:
    void Load();

    Core& m_core;
    std::unique_ptr<Timer> m_timer1;
    std::array<Row, kLineCount> m_rows{};
    QString m_text1;
    bool m_loaded = false;
    bool m_visible = false;
};
