#pragma once

#include <QString>

// The help page of an interface language, relative to the shipped files
// (shippedfiles::file): languageBase 0 English, 1000 Simplified Chinese, 2000
// Traditional Chinese; any other value reads as English.
QString HelpPage(int languageBase);
