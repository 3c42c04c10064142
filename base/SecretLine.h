#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>

// One line typed for a secret (a password, a PIN): read without echo when `in`
// is a terminal, after `prompt` is said there. A line longer than `maxBytes` is
// not kept: only that it was too long.
struct SecretLine {
    QByteArray text; // without its line end
    bool tooLong = false;
};
SecretLine ReadSecretLine(std::FILE* in, std::FILE* out, const QString& prompt, int maxBytes);

// `text` and a line end, as the commands answer.
void SayLine(std::FILE* out, const QString& text);
