/*
 * Adapts the paged list's table interface to the engine's work area under one alias. The
 * constructor splits each column expression once; enter() turns those parts into field references,
 * notes the selected area and the table's record, then selects the list's area; leave() goes back
 * to both. The navigation and query calls simply forward to the engine on whatever area is
 * selected, so they depend on enter() having run first.
 */
#include "logic/list/engine_list_table.h"

#include "engine/text.h"

namespace quorvat::list {

// Splits at the first "->" and trims both parts with ALLTRIM: " P -> Name " gives alias "P" and
// field "Name", and "Name" alone takes defaultAlias.
FieldExpression parseFieldExpression(std::string_view expression, std::string_view defaultAlias) {
  const auto arrow = expression.find("->");
  if (arrow == std::string_view::npos)
    return {std::string(defaultAlias), engine::ALLTRIM(expression)};
  return {engine::ALLTRIM(expression.substr(0, arrow)), engine::ALLTRIM(expression.substr(arrow + 2))};
}

EngineListTable::EngineListTable(std::string alias, std::vector<std::string> fieldExpressions)
    : m_alias(std::move(alias)) {
  for (const auto& e : fieldExpressions) m_expressions.push_back(parseFieldExpression(e, m_alias));
}

bool EngineListTable::isOpen() { return engine::USED(m_alias); }

void EngineListTable::enter() {
  // Fields are looked up again each time (the table may have been reopened),
  // and first: a field the table lacks raises its error before anything moved.
  std::vector<engine::FieldRef> fields;
  for (const auto& e : m_expressions) fields.emplace_back(e.alias, e.field);
  m_fields = std::move(fields);
  m_savedArea = engine::SELECT();
  engine::DBSELECTAREA(m_alias);
  // The record is read after the area switch, so leave() restores the list table's own record, not
  // the record of the area selected before.
  m_savedRecord = engine::RECNO();
}

void EngineListTable::leave() {
  // The record goes back before the area, because DBGOTO works on the selected area, and that is
  // still the list's area at this point.
  engine::DBGOTO(m_savedRecord);
  engine::DBSELECTAREA(m_savedArea);
}

void EngineListTable::goTo(std::uint32_t record) { engine::DBGOTO(record); }
void EngineListTable::goTop() { engine::DBGOTOP(); }
void EngineListTable::goBottom() { engine::DBGOBOTTOM(); }
void EngineListTable::skip(long count) { engine::DBSKIP(count); }
bool EngineListTable::eof() { return engine::DBEOF(); }
std::uint32_t EngineListTable::recNo() { return engine::RECNO(); }
std::uint32_t EngineListTable::recCount() { return engine::RECCOUNT(); }
std::uint32_t EngineListTable::keyNo() { return engine::ORDKEYNO(); }
std::uint32_t EngineListTable::keyCount() { return engine::ORDKEYCOUNT(); }
bool EngineListTable::hasOrder() { return engine::ORDNUMBER() != 0; }
bool EngineListTable::hasKey() { return engine::DBHASKEY(); }
bool EngineListTable::hiddenDeleted() { return engine::SETDELETED() && engine::DELETED(); }
bool EngineListTable::passesFilter() { return engine::DBPASSESFILTER(); }

void EngineListTable::checkWhole() { engine::checkTableWhole(); }

// at() throws for a column past the expressions, and m_fields stays empty until the first enter().
FieldValue EngineListTable::field(int column) {
  const auto& f = m_fields.at(static_cast<size_t>(column));
  return {f.type(), f.length(), f.decimals(), f.value()};
}

}  // namespace quorvat::list
