#pragma once

// How the desktop knows Parlowin: its menu entry (parlowin.desktop, which names
// the icon theme's "parlowin") and the icon every window shows in its title bar
// and the task bar. The icon is built into the program, so a run from the build
// tree shows it as well as an installed one.
void ApplyDesktopIdentity();
