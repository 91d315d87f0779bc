// Runs table-engine calls on the players work area "listaelo" and selects
// the work area that was selected before again afterwards, as an aliased
// expression does.
#pragma once

#include <utility>

#include "engine/workspace.h"

namespace quorvat {

inline constexpr const char* kPlayersAlias = "listaelo";

template <class F>
auto onPlayers(F&& call) {
  struct Restore {
    int area;
    ~Restore() {
      // Area 0 means no area had been selected; there is nothing to restore.
      if (area > 0) engine::DBSELECTAREA(area);
    }
  } restore{engine::SELECT()};
  engine::DBSELECTAREA(kPlayersAlias);
  return std::forward<F>(call)();
}

}  // namespace quorvat
