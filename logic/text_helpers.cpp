/*
 * Text helpers in which only ASCII letters change case, plus one table query. FIELDINFILE reads
 * the aliased table's structure under an AreaSelection. That guard restores the area that was
 * selected before once it goes out of scope, even if the structure read throws. MAYMINS and
 * INVCADENA work on bytes alone.
 */
#include "logic/text_helpers.h"

#include "engine/text.h"
#include "engine/workspace.h"

namespace quorvat {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Selects a work area for as long as it lives, then the one selected before,
// also when the structure query throws.
class AreaSelection {
 public:
  explicit AreaSelection(std::string_view alias) : m_previous(engine::SELECT()) {
    engine::DBSELECTAREA(alias);
  }
  ~AreaSelection() { engine::DBSELECTAREA(m_previous); }
  AreaSelection(const AreaSelection&) = delete;
  AreaSelection& operator=(const AreaSelection&) = delete;

 private:
  int m_previous;
};

}  // namespace

bool FIELDINFILE(std::string_view name, std::string_view alias) {
  std::vector<engine::FieldInfo> fields;
  {
    AreaSelection selection(alias);
    fields = engine::DBSTRUCT();
  }
  // A match needs the upper-cased texts to be equal under textEquals and the lengths to agree once
  // trailing blanks are removed. The loop runs through every field.
  const std::string sought = engine::UPPER(name);
  const std::size_t soughtLength = engine::RTRIM(name).size();
  bool found = false;
  for (const engine::FieldInfo& field : fields) {
    if (engine::textEquals(engine::UPPER(field.name), sought) &&
        engine::RTRIM(field.name).size() == soughtLength)
      found = true;
  }
  return found;
}

std::string MAYMINS(std::string_view text) {
  std::string result;
  result.reserve(text.size() + text.size() / 2);
  // previous starts as a blank, so the first character is upper-cased: "a,b" gives "A, B", while
  // in "x. y" the blank after the stop gets no extra space, giving "X. Y".
  char previous = ' ';
  for (char c : text) {
    const bool afterStop = previous == ',' || previous == '.';
    if (afterStop && !isBlank(c)) result += ' ';
    result += afterStop || isBlank(previous) ? upper(c) : lower(c);
    previous = c;
  }
  return result;
}

std::string INVCADENA(std::string_view text) { return std::string(text.rbegin(), text.rend()); }

}  // namespace quorvat
