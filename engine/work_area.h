// One work area: an open table, its index files, the controlling order, the
// record filter and the current position. workspace.cpp numbers the areas
// and routes the program's calls to them; nothing else reaches a table.
//
// Orders. An order is the record order or one tag of an open index file. For
// each tag the area keeps, built once, the tag's position -> record array
// (CdxIndex::records) and a record -> position array. The table never changes
// while it is open (exclusive use, the program only reads), so these stay
// valid until the index file is replaced by a tag creation.
//
// Visibility. A record is visible when it is not hidden as deleted
// (SETDELETED) and the filter does not yield false for it. Moves test
// visibility record by record until they have tested a quarter of the table
// under one filter; from then on, as counts do, they use the map. Counts under a filter (ORDKEYNO, ORDKEYCOUNT)
// use a visibility map evaluated once per filter in record order, and per
// order a prefix count of visible keys, so a key position costs O(1). The
// prefix counts of every order used under the filter are kept until the
// filter changes: switching orders back and forth does not rebuild them.
//
// Passes over the records (DBEVAL, a locate, the visibility map) end by
// checking that the table file still holds every record (one fstat), so
// that nothing they found stands on bytes another program has cut off.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cdx_index.h"
#include "engine/dbf_table.h"
#include "engine/workspace.h"

namespace quorvat::engine {

class WorkArea {
 public:
  // `tablePath` is the Windows path as the program formed it, with ".dbf".
  WorkArea(std::unique_ptr<DbfTable> table, std::string alias, std::string tablePath);
  ~WorkArea();

  DbfTable& table() { return *m_table; }
  const DbfTable& table() const { return *m_table; }
  const std::string& alias() const { return m_alias; }

  // ---- Index files and orders
  // Opens the production index when its file exists (DBFCDX/1003 when it
  // cannot be opened for writing unless readOnly; 1012 when damaged).
  void openProductionIndex(bool readOnly);
  void clearIndexList();
  void addIndex(std::string_view path);
  void createTag(std::string_view file, std::string_view tag, std::string_view keyText,
                 const KeyFunction& key);
  // A build of a new production index (IndexBuild in workspace.h): from
  // begin on, a production index that createTag makes because its file is
  // missing, and every tag it adds to that index, stays in a file under a
  // temporary name, read from there. publish puts that file in place and
  // marks the table's header; abandon (or closing the area) removes it and
  // leaves the area without it.
  void beginIndexBuild() { m_building = true; }
  void publishIndexBuild();
  void abandonIndexBuild();
  // Tells this area apart from any other opened before or after it.
  std::uint64_t serial() const { return m_serial; }
  void setFocus(std::string_view tag);
  std::string focusName() const;
  int orderNumber() const;
  std::string orderKey() const;
  bool hasOrder() const { return m_file >= 0; }

  // ---- Moves
  void goTop();
  void goBottom();
  void goTo(std::uint32_t record);
  void skip(long n);
  bool seek(std::string_view key, bool soft);
  void locate(Condition condition);
  void continueLocate();
  void eval(const Action& action, const Condition& forCondition, const Condition& whileCondition);

  // ---- Filter
  void setFilter(Condition condition);
  void clearFilter();
  bool filtered() const { return static_cast<bool>(m_filter); }

  // ---- State
  bool eof() const { return m_eof; }
  bool bof() const { return m_bof; }
  bool found() const { return m_found; }
  std::uint32_t recNo() const { return m_eof ? m_table->recordCount() + 1 : m_recno; }
  // The record that field reads see: the current one, blank at end of file.
  std::uint32_t readRecord() const { return m_eof ? 0 : m_recno; }
  bool deleted() const { return !m_eof && m_table->deleted(m_recno); }
  bool passesFilter();
  bool hasKey();
  std::uint32_t keyNo();
  std::uint32_t keyCount();

 private:
  struct IndexFile {
    std::string hostPath;
    std::string displayName;
    std::unique_ptr<CdxIndex> index;
    std::string pending = {};  // the temporary file it is read from while a build keeps it there
  };
  // The production index, while a build keeps it under a temporary name.
  IndexFile* pendingProduction();

  // The controlling order as positions.
  std::size_t orderSize() const;
  std::uint32_t recordAt(std::size_t position) const;
  // Position of a record in the controlling order; -1 when it has no key.
  long positionOf(std::uint32_t record);
  // The controlling order's position array, built on first use; null in
  // record order.
  const std::vector<std::uint32_t>* positions();
  // positions[r] is record r's first position + 1 (0: no key); positions[0]
  // is 1 when the order holds every record exactly once, else 0.
  const std::vector<std::uint32_t>& positionsOf(CdxIndex* index, int tag);
  // Whether the controlling order holds every record exactly once.
  bool wholeOrder();

  bool visible(std::uint32_t record);
  bool evaluateAt(std::uint32_t record, const Condition& condition);
  void setCurrent(std::uint32_t record);
  void goEof();
  void locateAfter(long position);
  void ensureVisibility();
  void ensurePrefix();
  void dropPrefixes();
  void forgetIndex(CdxIndex* index);
  std::unique_ptr<CdxIndex> openIndexFile(const std::string& host, const std::string& display,
                                          bool checkWritable);
  static KeyType keyTypeOf(const CdxTagInfo& tag, void* context);

  std::unique_ptr<DbfTable> m_table;
  std::uint64_t m_serial;
  bool m_building = false;  // a build of a new production index is open
  std::string m_alias;
  std::string m_tablePath;
  std::vector<IndexFile> m_indexes;  // m_indexes[0] is the production index when m_hasProduction
  bool m_hasProduction = false;
  int m_file = -1;  // controlling order: index file and tag, -1 for record order
  int m_tag = -1;
  const CdxIndex* m_focusIndex = nullptr;  // of the controlling tag
  const std::vector<std::uint32_t>* m_records = nullptr;  // of the controlling tag
  const std::vector<std::uint32_t>* m_positions = nullptr;  // once built
  CdxIndex* m_positionsPending = nullptr;  // the index whose m_tag positions are still to build
  std::map<std::pair<const CdxIndex*, int>, std::vector<std::uint32_t>> m_positionCache;
  std::map<std::string, KeyType> m_createdKeyTypes;

  std::uint32_t m_recno = 0;
  bool m_eof = true;
  bool m_bof = false;
  bool m_found = false;
  Condition m_filter;
  Condition m_locate;

  // Visibility map (index = record number), with what it was built for, and
  // per order (index file and tag; null and -1 for record order) the prefix
  // counts of visible keys under it. Both go when the filter changes.
  std::vector<std::uint8_t> m_visible;
  std::uint32_t m_visibleCount = 0;  // records visible in the map
  bool m_visibleValid = false;
  bool m_visibleHidesDeleted = false;
  std::map<std::pair<const CdxIndex*, int>, std::vector<std::uint32_t>> m_prefixes;
  const std::vector<std::uint32_t>* m_prefix = nullptr;  // the controlling order's, once built
  // Visible keys per order counted before any prefix counts were built.
  std::map<std::pair<const CdxIndex*, int>, std::uint32_t> m_keyCounts;
  std::uint32_t m_lazyTests = 0;  // filter tests made by moves since the filter was set
};

}  // namespace quorvat::engine
