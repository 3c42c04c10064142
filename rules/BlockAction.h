#pragma once

#include <QString>

// What a blocked call gets, the setting "Action" of section "Blocking":
// "hangup" (the default: answered and dropped at once, so the phones stop
// ringing), "message" (answered with Blocked.wav of the data folder, then
// dropped) or "ring" (left to ring, unanswered). None of them is recorded.
enum class BlockAction { HangUp, Message, Ring };
// Any other text, or none, reads as the default.
BlockAction BlockActionFromText(const QString& text);
QString BlockActionText(BlockAction action);
