// The table operations the paged list relies on, as one small interface: the
// engine's work area under the list's alias in production
// (engine_list_table.h), a fake in tests of the list's paging rules.
//
// Every call but isOpen(), enter() and leave() REQUIRES enter() to have been
// called with the table open.
#pragma once

#include <cstdint>
#include <string>

#include "engine/workspace.h"

namespace quorvat::list {

// A field of the current record as the list writes it into a cell.
struct FieldValue {
  char type = 'C';
  int length = 0;
  int decimals = 0;
  engine::Value value;
};

class ListTable {
 public:
  virtual ~ListTable() = default;
  // Is a table open under the list's alias? Never throws.
  virtual bool isOpen() = 0;
  // Notes the selected work area and the table's current record, then selects
  // the list's area. leave() goes back to both.
  virtual void enter() = 0;
  virtual void leave() = 0;

  virtual void goTo(std::uint32_t record) = 0;
  virtual void goTop() = 0;
  virtual void goBottom() = 0;
  virtual void skip(long count) = 0;
  virtual bool eof() = 0;
  virtual std::uint32_t recNo() = 0;
  virtual std::uint32_t recCount() = 0;
  virtual std::uint32_t keyNo() = 0;
  virtual std::uint32_t keyCount() = 0;
  virtual bool hasOrder() = 0;
  virtual bool hasKey() = 0;
  // The current record is marked deleted and deleted records are hidden.
  virtual bool hiddenDeleted() = 0;
  virtual bool passesFilter() = 0;
  // Column `column` (0-based) of the current record.
  virtual FieldValue field(int column) = 0;
  // Raises the table's error when the file no longer holds every record
  // (another program cut it): the fields read from it may be zeros that
  // were never the file's. Made before a page is shown, not for each read.
  virtual void checkWhole() = 0;
};

}  // namespace quorvat::list
