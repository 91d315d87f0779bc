// DEFINEBROWSE: builds a paged list in the window being defined, over the
// engine's work area, fills its first page and hands it to the toolkit.
#include "toolkit/browse.h"
#include "logic/list/engine_list_table.h"
#include "toolkit/browse_qt.h"
#include "toolkit/custom_control.h"

namespace quorvat::list {

void DEFINEBROWSE(const BrowseDef& def) {
  std::vector<std::string> fields;
  for (const auto& c : def.columns) fields.push_back(c.field);
  auto view = std::make_unique<BrowseView>(toolkit::definingClientArea(), def,
                                           std::make_unique<EngineListTable>(def.workArea, fields));
  view->open();
  toolkit::registerCustomControl(def.name, std::make_unique<BrowseControl>(std::move(view)));
}

}  // namespace quorvat::list
