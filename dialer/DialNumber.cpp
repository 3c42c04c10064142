#include "dialer/DialNumber.h"

DialNumberCheck ToDialString(const QString& number, QString& digits)
{
    digits.clear();
    QString out;
    for (QChar c : number) {
        if (c == u' ' || c == u'\t' || c == u'-' || c == u'.' || c == u'(' || c == u')')
            continue;
        const QChar up = c.toUpper();
        const char16_t u = up.unicode();
        const bool key =
            (u >= u'0' && u <= u'9') || u == u'*' || u == u'#' || (u >= u'A' && u <= u'D');
        const bool modifier = u == u',' || u == u'W' || u == u'P' || u == u'T' || u == u'+';
        if (!key && !modifier)
            return DialNumberCheck::Refused;
        out += up;
    }
    if (out.isEmpty())
        return DialNumberCheck::Empty;
    digits = out;
    return DialNumberCheck::Dialable;
}
