#pragma once

class QListWidget;

// A line of `list` that is wider than the list shows whole in a tool tip when
// hovered; a line that fits shows the list's own tool tip, if any. For lists of
// journal lines, which are as long as what happened.
void ShowCutLinesWhole(QListWidget& list);
