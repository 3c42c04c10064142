#pragma once

#include <QString>

// A caller's number or name as text a person reads, with nothing a caller could
// use as structure: control characters (C0, DEL, C1), Unicode format characters
// (bidirectional overrides and isolates, zero-width characters, the byte order
// mark), line and paragraph separators and halves of surrogate pairs are
// removed. What a line sends is the caller's choice; none of it may start a new
// line of the journal, turn a name around in a list or a page, or stand in a
// file name or a mail header as anything but text.
QString CallerIdentityText(const QString& text);

// `text` cut to at most `maxBytes` bytes of UTF-8, between whole characters.
QString CutToUtf8Bytes(const QString& text, qsizetype maxBytes);
