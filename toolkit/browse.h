// The paged table list as the program defines it (the players list, the
// tournaments list). Defining it builds the Qt view in the window being
// defined and fills its first page; afterwards the toolkit reaches it by
// window and list name: "Value" (get/set) and "Refresh".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace quorvat::list {

enum class Align { Left, Right, Center };

struct BrowseColumn {
  std::string header;
  int width = 100;
  std::string field;                      // "alias->Field", case ignored
  Align align = Align::Left;
  std::function<void()> headerAction;     // none: a header click does nothing
  std::function<long()> colour;           // none: no background of its own
};

struct BrowseDef {
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<BrowseColumn> columns;
  std::string workArea;                   // alias
  long value = 0;                         // stored value: a record number
  toolkit::Font font;
};

void DEFINEBROWSE(const BrowseDef& def);

}  // namespace quorvat::list
