// The process-wide table state: the numbered work areas, the selected one and
// the settings, and each call of workspace.h routed to its area.
#include "engine/workspace.h"

#include <memory>

#include "engine/dbf_field.h"
#include "engine/text.h"
#include "engine/work_area.h"
#include "platform/file_names.h"
#include "platform/runtime_error.h"

namespace quorvat::engine {
namespace {

// Shared by every entry point below through ws(). The vector is indexed by area number minus one,
// and a slot may be null, either closed by DBCLOSEAREA or left empty when the vector grew past it.
// The selected number may point past the end or at a null slot, so each lookup goes through
// areaAt. The netErr flag holds the lock result of the last failed DBUSEAREA.
struct Workspace {
  std::vector<std::unique_ptr<WorkArea>> areas;  // areas[n - 1] is area n
  int selected = 1;
  std::string driver = "DBFCDX";
  bool hideDeleted = false;
  bool netErr = false;
};

// A function-local static, so it is built on the first call from any entry point.
Workspace& ws() {
  static Workspace w;
  return w;
}

// Gives null for numbers outside the vector and for empty slots. With three slots, area 5 and area
// 0 both give null.
WorkArea* areaAt(int n) {
  Workspace& w = ws();
  if (n < 1 || n > static_cast<int>(w.areas.size())) return nullptr;
  return w.areas[static_cast<std::size_t>(n - 1)].get();
}

// Gives the first open area whose alias matches under sameName, and skips null slots. Areas are
// numbered from 1, so 0 means no match.
int areaOf(std::string_view alias) {
  Workspace& w = ws();
  for (std::size_t i = 0; i < w.areas.size(); ++i)
    if (w.areas[i] && sameName(w.areas[i]->alias(), alias)) return static_cast<int>(i) + 1;
  return 0;
}

// The selected area, or the error "Workarea not in use" for `operation`. A
// table that another program has cut short under its map gives its read
// error to every call from then on.
WorkArea& current(const char* operation) {
  WorkArea* a = areaAt(ws().selected);
  if (!a) throw RuntimeError(errors::kCommand, errors::kAreaNotInUse, "Workarea not in use", operation);
  a->table().checkReadable();
  return *a;
}

// Serial 0 never matches. IndexBuild::publish stores 0, so after it the destructor finds no area
// to abandon.
WorkArea* areaWithSerial(std::uint64_t serial) {
  if (serial == 0) return nullptr;
  for (const auto& a : ws().areas)
    if (a && a->serial() == serial) return a.get();
  return nullptr;
}

// Cuts at the last slash, backslash or colon, then at the first dot, not the last. For example,
// "dir/sales.old.dbf" gives "sales".
std::string baseName(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/:");
  std::string_view b = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (const std::size_t dot = b.find('.'); dot != std::string_view::npos) b = b.substr(0, dot);
  return std::string(b);
}

}  // namespace

// ---- Settings ----------------------------------------------------------------

void RDDSETDEFAULT(std::string_view driver) { ws().driver = std::string(driver); }
std::string RDDSETDEFAULT() { return ws().driver; }
// WorkArea::ensureVisibility compares this setting with the one its visibility map was built
// under. Changing it rebuilds the map on the next count or key number.
void SETDELETED(bool hide) { ws().hideDeleted = hide; }
bool SETDELETED() { return ws().hideDeleted; }
bool NETERR() { return ws().netErr; }
void NETERR(bool value) { ws().netErr = value; }

// ---- Work areas --------------------------------------------------------------

void DBUSEAREA(bool newArea, std::string_view driver, std::string_view path,
               std::string_view alias, bool shared, bool readOnly) {
  Workspace& w = ws();
  // The selection moves to the lowest free number before the open is tried, so it stays there even
  // if the open fails. That number may be a null slot inside the vector or one past its end.
  if (newArea) {
    int n = 1;
    while (areaAt(n) != nullptr) ++n;
    w.selected = n;
  } else {
    // The selected area is closed first, so a failed open leaves it closed, and its own alias no
    // longer counts as in use at the check below.
    DBCLOSEAREA();
  }
  std::string display(path);
  {
    // Adds ".dbf" only when the last path part has no dot. For example, "dir.x/sales" becomes
    // "dir.x/sales.dbf".
    const std::size_t slash = display.find_last_of("\\/");
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (display.find('.', start) == std::string::npos) display += ".dbf";
  }
  // The duplicate alias is refused before any file is opened.
  std::string name = alias.empty() ? UPPER(baseName(path)) : std::string(alias);
  if (areaOf(name) != 0) throw RuntimeError(errors::kBase, errors::kAliasInUse, "Alias already in use", name);

  bool locked = false;
  std::unique_ptr<DbfTable> table =
      DbfTable::open(platform::hostPath(display), display, shared, readOnly, &locked);
  // A refused open comes back as null rather than an exception. Whether a lock caused it goes to
  // NETERR, and no area is stored.
  if (!table) {
    w.netErr = locked;
    return;
  }
  auto area = std::make_unique<WorkArea>(std::move(table), std::move(name), display);
  // With the table read-only, the production index is opened without the write-access check.
  area->openProductionIndex(readOnly);
  area->goTop();
  w.netErr = false;
  // Growing the vector fills the skipped numbers with null slots.
  if (static_cast<int>(w.areas.size()) < w.selected) w.areas.resize(static_cast<std::size_t>(w.selected));
  w.areas[static_cast<std::size_t>(w.selected - 1)] = std::move(area);
}

void DBSELECTAREA(std::string_view alias) {
  const int n = areaOf(alias);
  if (n == 0) throw RuntimeError(errors::kBase, errors::kNoAlias, "Alias does not exist", std::string(alias));
  ws().selected = n;
}

// Negative numbers are ignored. A number past the vector is still selected, and calls through
// current() then report "Workarea not in use".
void DBSELECTAREA(int area) {
  if (area == 0) {  // the lowest free area
    area = 1;
    while (areaAt(area) != nullptr) ++area;
  }
  if (area >= 1) ws().selected = area;
}

int SELECT() { return ws().selected; }
bool USED(std::string_view alias) { return areaOf(alias) != 0; }

std::string ALIAS() {
  WorkArea* a = areaAt(ws().selected);
  return a ? a->alias() : std::string();
}

void DBCLOSEALL() {
  ws().areas.clear();
  ws().selected = 1;
}

// The slot is reset rather than erased, so the other areas keep their numbers.
void DBCLOSEAREA() {
  Workspace& w = ws();
  if (areaAt(w.selected)) w.areas[static_cast<std::size_t>(w.selected - 1)].reset();
}

std::vector<FieldInfo> DBSTRUCT() {
  std::vector<FieldInfo> out;
  for (const DbfField& f : current("DBSTRUCT").table().header().fields)
    out.push_back({UPPER(RTRIM(f.name)), f.type, f.length, f.decimals});
  return out;
}

// ---- Index orders ------------------------------------------------------------

void ORDLISTCLEAR() { current("ORDLISTCLEAR").clearIndexList(); }
void ORDLISTADD(std::string_view path) { current("ORDLISTADD").addIndex(path); }

// Reports only whether an area is open, and throws nothing when none is.
bool ORDCONDSET(std::uint32_t /*startRecord*/) {
  // The start record does not limit the tag: every record gets a key.
  return areaAt(ws().selected) != nullptr;
}

void ORDCREATE(std::string_view file, std::string_view tag, std::string_view keyText,
               KeyFunction key, bool /*unique*/) {
  current("ORDCREATE").createTag(file, tag, keyText, key);
}

// The build is tied to the area's serial, not its number. The destructor abandons it unless
// publish cleared the serial first.
IndexBuild::IndexBuild() {
  if (WorkArea* a = areaAt(ws().selected)) {
    a->beginIndexBuild();
    m_area = a->serial();
  }
}

IndexBuild::~IndexBuild() {
  if (WorkArea* a = areaWithSerial(m_area)) a->abandonIndexBuild();
}

// If publishIndexBuild throws, the clear below is skipped, so the destructor still abandons the
// build and removes its pending file.
void IndexBuild::publish() {
  if (WorkArea* a = areaWithSerial(m_area)) a->publishIndexBuild();
  m_area = 0;
}

void ORDSETFOCUS(std::string_view tag) { current("ORDSETFOCUS").setFocus(tag); }
std::string ORDSETFOCUS() { return current("ORDSETFOCUS").focusName(); }
int ORDNUMBER() { return current("ORDNUMBER").orderNumber(); }
std::string ORDKEY() { return current("ORDKEY").orderKey(); }
std::uint32_t ORDKEYNO() { return current("ORDKEYNO").keyNo(); }
std::uint32_t ORDKEYCOUNT() { return current("ORDKEYCOUNT").keyCount(); }

// ---- Moves -------------------------------------------------------------------

void DBGOTOP() { current("DBGOTOP").goTop(); }
void DBGOBOTTOM() { current("DBGOBOTTOM").goBottom(); }
void DBGOTO(std::uint32_t record) { current("DBGOTO").goTo(record); }
void DBSKIP(long n) { current("DBSKIP").skip(n); }
bool DBSEEK(std::string_view key, bool soft) { return current("DBSEEK").seek(key, soft); }
void DBLOCATE(Condition condition) { current("DBLOCATE").locate(std::move(condition)); }
void DBCONTINUE() { current("DBCONTINUE").continueLocate(); }

// Like RECNO and checkTableWhole, this works without an open area and skips the readable check.
bool FOUND() {
  WorkArea* a = areaAt(ws().selected);
  return a && a->found();
}

void DBSETFILTER(Condition condition) { current("DBSETFILTER").setFilter(std::move(condition)); }
void DBCLEARFILTER() { current("DBCLEARFILTER").clearFilter(); }
bool DBFILTERED() { return current("DBFILTER").filtered(); }

void DBEVAL(Action action, Condition forCondition, Condition whileCondition) {
  current("DBEVAL").eval(action, forCondition, whileCondition);
}

bool DBEOF() { return current("EOF").eof(); }
bool DBBOF() { return current("BOF").bof(); }

std::uint32_t RECNO() {
  WorkArea* a = areaAt(ws().selected);
  return a ? a->recNo() : 0;
}

std::uint32_t RECCOUNT() { return current("RECCOUNT").table().recordCount(); }
bool DELETED() { return current("DELETED").deleted(); }
void checkTableWhole() {
  if (WorkArea* a = areaAt(ws().selected)) a->table().checkWhole();
}

bool DBPASSESFILTER() { return current("DBFILTER").passesFilter(); }
bool DBHASKEY() { return current("ORDKEYNO").hasKey(); }

// ---- Fields ------------------------------------------------------------------

FieldRef::FieldRef(std::string_view alias, std::string_view field) {
  // Only the area number and field index are kept. Each read resolves them again through place, so
  // a ref whose area was closed afterwards gives "Workarea not in use".
  m_area = areaOf(alias);
  if (m_area == 0)
    throw RuntimeError(errors::kBase, errors::kNoAlias, "Alias does not exist", std::string(alias));
  m_field = areaAt(m_area)->table().fieldIndex(field);
  if (m_field < 0)
    throw RuntimeError(errors::kBase, errors::kNoField, "Field does not exist", UPPER(field));
}

namespace {
struct FieldPlace {
  const WorkArea* area;
  const DbfField* field;
};

// Kept out of line and marked cold, so the inlined place carries only the branch and not the
// throw.
[[noreturn, gnu::noinline, gnu::cold]] void notInUse() {
  throw RuntimeError(errors::kCommand, errors::kAreaNotInUse, "Workarea not in use", "FIELDGET");
}

// Inline in every FieldRef read: a filter reads a field once per record.
inline FieldPlace place(int areaNumber, int field) {
  // The checks run in order: the area is open, the index is not negative, the index is within the
  // header's fields, and then the table is readable before any bytes are taken.
  const WorkArea* a = areaAt(areaNumber);
  if (!a || field < 0) notInUse();
  const std::vector<DbfField>& fields = a->table().header().fields;
  if (field >= static_cast<int>(fields.size())) notInUse();
  a->table().checkReadable();
  return {a, &fields[static_cast<std::size_t>(field)]};
}

// A value made from the field's bytes, unless reading them found the table
// cut short under its map.
template <class T>
T checked(const FieldPlace& p, T value) {
  // Runs after the value is decoded, so a read that met a table cut short throws instead of
  // returning zeros.
  p.area->table().checkReadable();
  return value;
}
}  // namespace

char FieldRef::type() const { return place(m_area, m_field).field->type; }
int FieldRef::length() const { return place(m_area, m_field).field->length; }
int FieldRef::decimals() const { return place(m_area, m_field).field->decimals; }

std::string_view FieldRef::raw() const {
  const FieldPlace p = place(m_area, m_field);
  return p.area->table().field(p.area->readRecord(), m_field);
}

Value FieldRef::value() const {
  const FieldPlace p = place(m_area, m_field);
  return checked(p, decodeField(*p.field, p.area->table().field(p.area->readRecord(), m_field)));
}

double FieldRef::number() const {
  const FieldPlace p = place(m_area, m_field);
  return checked(p, fieldNumber(*p.field, p.area->table().field(p.area->readRecord(), m_field)));
}

std::string FieldRef::text() const {
  const FieldPlace p = place(m_area, m_field);
  const std::string_view bytes = p.area->table().field(p.area->readRecord(), m_field);
  // Text fields are their bytes; only the other types need decoding.
  if (p.field->type == 'C') return checked(p, std::string(bytes));
  const Value v = decodeField(*p.field, bytes);
  if (const auto* s = std::get_if<std::string>(&v)) return checked(p, *s);
  // For a field whose decoded value is not text, such as a number or a date, the stored bytes come
  // back unchanged.
  return checked(p, std::string(bytes));
}

// Looks the field up by name on each call. The readable check follows the decode, as in checked.
Value FIELDGET(std::string_view field) {
  WorkArea& a = current("FIELDGET");
  const int i = a.table().fieldIndex(field);
  if (i < 0) throw RuntimeError(errors::kBase, errors::kNoField, "Field does not exist", UPPER(field));
  Value v = decodeField(a.table().header().fields[static_cast<std::size_t>(i)], a.table().field(a.readRecord(), i));
  a.table().checkReadable();
  return v;
}

}  // namespace quorvat::engine
