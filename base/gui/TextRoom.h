#pragma once

class QLineEdit;
class QTabWidget;
class QWidget;

// Room for texts that Qt's layouts do not size for: the window manager's title
// bar, the example a field offers, and the captions of tabs. Each widens its
// widget's minimum; none makes it smaller.

// The caption beside the title bar's icon and three buttons, in the bold
// interface font most desktops draw captions with. Call after setWindowTitle.
void MakeRoomForTitle(QWidget& window);
// The placeholder text of an empty field, whole.
void MakeRoomForPlaceholder(QLineEdit& field);
// Every tab's caption whole, none behind scroll arrows.
void MakeRoomForTabs(QTabWidget& tabs);
