#pragma once

// Qt's own texts (the standard OK and Cancel buttons, a message box's button
// row, a file dialog) in the interface language: languageBase 1000 Simplified
// Chinese, 2000 Traditional Chinese, anything else English. Replaces what an
// earlier call installed. False when the language needs a catalogue that is not
// installed (Debian's qt6-translations-l10n); the texts then stay English.
bool InstallQtTranslations(int languageBase);
