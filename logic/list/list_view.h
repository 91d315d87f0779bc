// What the paged list needs of the control that draws it. The list logic
// (paged_list.h) decides every row, selection and scroll position; the view
// only shows them and reports what the user did.
#pragma once

#include <string>
#include <vector>

namespace quorvat::list {

// One cell of a page: its text (CP1252) and, when the column has a colour
// function, the background colour number computed at the fill (red in the
// lowest byte, green in the next, blue in the third).
struct Cell {
  std::string text;
  bool hasColour = false;
  long colour = 0;
};
using Row = std::vector<Cell>;

class ListView {
 public:
  virtual ~ListView() = default;
  // Rows the control shows whole at its present height and font.
  virtual int rowsPerPage() = 0;
  // Replaces every row; no row is selected afterwards.
  virtual void setRows(const std::vector<Row>& rows) = 0;
  // Deletes every row (the headers stay).
  virtual void clear() = 0;
  // 1-based row, 0 for none. The control holds the selection: the user may
  // change it, and the list reads it back.
  virtual void selectRow(int row) = 0;
  virtual int selectedRow() = 0;
  virtual void setScrollRange(int minimum, int maximum) = 0;
  virtual void setScrollPosition(int position) = 0;
};

}  // namespace quorvat::list
