#pragma once

#include <QString>

// What may reach the telephony service as a number to dial: the keys of a
// telephone (0-9 * # A-D), "," (a dialling pause), "W" (wait for dial tone),
// "P" and "T" (pulse and tone dialling), "+" (international prefix). The marks
// people write numbers with, blanks, dashes, dots and parentheses ("(555)
// 987-6543", "555.9876"), are left out; letters are taken in either case and
// passed in upper case. Anything else makes the whole number unusable, so that no
// text from the phone book, a caller or the settings can turn into a command for
// a modem.
enum class DialNumberCheck { Dialable, Empty, Refused };

// `digits` receives the dialable form (marks removed, letters upper case) when
// the result is Dialable, and is emptied otherwise.
[[nodiscard]] DialNumberCheck ToDialString(const QString& number, QString& digits);
