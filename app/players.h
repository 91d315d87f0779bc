// The players table: its index tags, as the program builds them.
#pragma once

#include "engine/workspace.h"

namespace quorvat::players {

// The key functions of the three tags, evaluated with the record of
// `listaelo` current: the upper-cased name, 5000 minus the rating, 500 minus
// the number of games.
engine::Value keyJug();
engine::Value keyElo();
engine::Value keyNPar();

}  // namespace quorvat::players
