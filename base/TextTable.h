#pragma once

#include <QString>

// The numbered texts that follow the interface language. Callers pass the English
// id (1000..1999); the text returned is id + languageBase: 1000s English, 2000s
// Simplified Chinese, 3000s Traditional Chinese. Every English text has both
// translations (a unit test holds the table to that). Texts keep their exact
// spaces and full-width characters.
class TextTable {
public:
    // 0, 1000 or 2000 (language number × 1000); set once per run.
    void setLanguageBase(int base) { m_languageBase = base; }
    int languageBase() const { return m_languageBase; }

    // The text of `id` in the current language. An id outside the table gives
    // the English text when there is one, else an empty string.
    QString LoadText(int id) const;

    // The raw table entry for a full id (1002, 2002, 3002...); null when absent.
    static const char* Entry(int fullId);

private:
    int m_languageBase = 0;
};
