#pragma once

#include <QString>
#include <cstdint>

// The numeric value of a text: its leading number (optional sign, digits, an
// optional decimal part) after leading blanks; 0 when it has none.
// "12abc" is 12, "abc" is 0, "" is 0, " -3.5x" is -3.5.
double NumericValue(const QString& text);

// Converted to a 32-bit whole number: nearest, halves to even (4100.5 -> 4100,
// 4101.5 -> 4102); saturates at the 32-bit limits instead of wrapping.
std::int32_t ToWhole32(double value);

// A number as the settings store writes it: plain decimal, no decimal point
// when whole (195, 0, 4123).
QString NumberText(double value);
