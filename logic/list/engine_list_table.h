// The paged list's table: the engine's work area under the list's alias.
#pragma once

#include <string>
#include <vector>

#include "logic/list/list_table.h"

namespace quorvat::list {

// A column's field expression "alias->Field" (case ignored) split in two;
// without "->" the field belongs to `defaultAlias`.
struct FieldExpression {
  std::string alias;
  std::string field;
};
FieldExpression parseFieldExpression(std::string_view expression, std::string_view defaultAlias);

class EngineListTable : public ListTable {
 public:
  EngineListTable(std::string alias, std::vector<std::string> fieldExpressions);

  bool isOpen() override;
  void enter() override;
  void leave() override;
  void goTo(std::uint32_t record) override;
  void goTop() override;
  void goBottom() override;
  void skip(long count) override;
  bool eof() override;
  std::uint32_t recNo() override;
  std::uint32_t recCount() override;
  std::uint32_t keyNo() override;
  std::uint32_t keyCount() override;
  bool hasOrder() override;
  bool hasKey() override;
  bool hiddenDeleted() override;
  bool passesFilter() override;
  FieldValue field(int column) override;
  void checkWhole() override;

 private:
  std::string m_alias;
  std::vector<FieldExpression> m_expressions;
  std::vector<engine::FieldRef> m_fields;  // looked up on each enter()
  int m_savedArea = 0;
  std::uint32_t m_savedRecord = 0;
};

}  // namespace quorvat::list
