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

// Builds the tags Jug, ELO and NPar, in that order, in the selected area,
// whose table has no index file yet. The index file appears once, with its
// three tags: a build stopped on the way leaves none. Afterwards NPar
// controls and the area stands at its first record.
void buildTags();

}  // namespace quorvat::players
