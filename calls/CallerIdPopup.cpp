#include "calls/CallerIdPopup.h"

#include "base/Core.h"
#include "base/NumericText.h"
#include "base/SettingsStore.h"

#include <cmath>

CallerIdPopup::CallerIdPopup(Core& core) : m_core(core)
{
    m_timer1 = core.clock.createTimer([this] { Timer1_Timer(); });
}

CallerIdPopup::~CallerIdPopup() = default;

void CallerIdPopup::Load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_rows = {};
    QString t = m_core.settings.ReadSetting(QStringLiteral("Config"),
                                            QStringLiteral("PopCallIDTime"), QStringLiteral("15"));
    if (NumericValue(t) > 60)
        t = QStringLiteral("59");
    m_text1 = t;
    // A negative or absurd time never fires rather than firing at once.
    const double ms = NumericValue(t) * 1000;
    m_timer1->setInterval(ms > 0 && ms < 2147483647.0 ? ToWhole32(ms) : 0);
    m_timer1->setEnabled(true);
}

void CallerIdPopup::ClearCallerIdPopup()
{
    Load();
    for (Row& row : m_rows)
        row.enabled = false;
    emit changed();
}

void CallerIdPopup::ShowCaller(int line, const QString& number, const QString& name)
{
    if (line < 0 || line >= kLineCount)
        return;
    Load();
    Row& row = m_rows[static_cast<std::size_t>(line)];
    row.enabled = true;
    row.number = number;
    row.name = name;
    if (m_core.lineTable.popCallerId == 1) {
        m_visible = true;
        emit changed();
        m_timer1->setEnabled(false);
        m_core.clock.processEvents();
        // The pending events may have closed the pop-up; a restart reloads it.
        if (!m_loaded)
            return;
        m_timer1->setEnabled(true);
        return;
    }
    emit changed();
}

void CallerIdPopup::Text1_Change(const QString& text)
{
    m_text1 = text;
    const double value = NumericValue(text);
    if (value > 5 && value < 60)
        m_core.settings.WriteSetting(QStringLiteral("Config"), QStringLiteral("PopCallIDTime"),
                                     text);
}

void CallerIdPopup::Timer1_Timer()
{
    m_timer1->setEnabled(false);
    m_loaded = false;
    m_visible = false;
    m_rows = {};
    emit changed();
}
