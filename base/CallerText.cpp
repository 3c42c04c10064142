#include "base/CallerText.h"

namespace {

bool IsStructure(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// The code point at `i` and how many UTF-16 units it takes; a half of a pair
// stands alone as itself.
char32_t CodePointAt(const QString& text, qsizetype i, qsizetype& units)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    units = 1;
    return c.unicode();
}

qsizetype Utf8Bytes(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace

QString CallerIdentityText(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    qsizetype units = 1;
    for (qsizetype i = 0; i < text.size(); i += units) {
        const char32_t c = CodePointAt(text, i, units);
        if (!IsStructure(c))
            clean += QStringView(text).mid(i, units);
    }
    return clean;
}

QString CutToUtf8Bytes(const QString& text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype units = 1;
    for (qsizetype i = 0; i < text.size(); i += units) {
        // A lone half of a pair becomes the 3-byte replacement character in UTF-8.
        bytes += Utf8Bytes(CodePointAt(text, i, units));
        if (bytes > maxBytes)
            return text.left(i);
    }
    return text;
}
