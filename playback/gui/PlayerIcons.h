#pragma once

#include <QIcon>

// The faces of the player's picture buttons, drawn rather than shipped so they
// stay sharp at any device pixel ratio.
enum class PlayerIcon { Play, Pause, Stop, Browse };

QIcon DrawPlayerIcon(PlayerIcon kind);
