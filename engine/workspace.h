// The table engine as the program calls it: work areas under aliases, each
// holding one dBase table (.dbf), its compound index files (.cdx), the
// controlling tag, the record filter and the current position.
//
// The calls act on the selected work area unless they name an alias. State is
// process-wide, as in any xBase runtime; DBCLOSEALL() returns it to empty.
// Every text is CP1252 bytes.
//
// Errors: faults are thrown as quorvat::RuntimeError (see
// platform/runtime_error.h). A call that needs a table on an empty area throws
// "Error DBCMD/2001  Workarea not in use: <OPERATION>", except RECNO() (0),
// FOUND() (false) and ORDCONDSET() (quietly refused), as the calls say.
// A table that another program cuts short while it is open gives
// "DBFCDX/1010  Read error" at the field read that meets a page that is
// gone, or at the next call, and at every call after. Bytes cut from the
// last page that is left read as zeros without a fault: the passes over the
// records (DBEVAL, DBLOCATE, DBCONTINUE, the counts under a filter) end with
// the error then, checkTableWhole gives it, and so does
// platform::checkMappedFiles, made where every event ends. An index cut
// short gives "DBFCDX/1012  Corruption detected" at its next reading of
// pages that are gone, at the end of a tag's first reading, and there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvat::engine {

// A value read from a field or returned by a key function.
// Text fields give std::string (full stored width, trailing blanks kept),
// N/F/I/Y/B give double, L gives bool, D gives its "YYYYMMDD" text; monostate
// is Nil (a type with no program value).
using Value = std::variant<std::monostate, std::string, double, bool>;

// A condition evaluated with the record current (filters, locate, while).
using Condition = std::function<bool()>;
// A key function evaluated with the record current; returns text or number.
using KeyFunction = std::function<Value()>;
using Action = std::function<void()>;

// One field of a table's structure.
struct FieldInfo {
  std::string name;  // upper case, no blanks
  char type = 'C';
  int length = 0;
  int decimals = 0;
};

// ---- Process-wide settings --------------------------------------------------
void RDDSETDEFAULT(std::string_view driver);  // "DBFCDX" is the only driver
std::string RDDSETDEFAULT();
void SETDELETED(bool hide);                   // hide records marked deleted
bool SETDELETED();

// ---- Work areas --------------------------------------------------------------
// Opens a table in a new work area (the lowest free one, which becomes
// selected). `path` is a Windows path as the program forms it (".\fidejl06");
// ".dbf" is added when it has no extension. Exclusive unless `shared`,
// read-write unless `readOnly`. The production index (same folder and base
// name, ".cdx") is opened too; no tag controls; the first visible record is
// current. Opened exclusively, the temporary files that killed builds of its
// production index left are removed first (removeIndexLeftovers in
// cdx_index.h). A table held by another process sets NETERR() and leaves the new
// area selected and empty. Other failures throw DBFCDX/1001 (table) or 1003
// (index), naming the file with the system's error number; a damaged index
// throws DBFCDX/1012.
void DBUSEAREA(bool newArea, std::string_view driver, std::string_view path,
               std::string_view alias, bool shared = false, bool readOnly = false);
bool NETERR();
void NETERR(bool value);

void DBSELECTAREA(std::string_view alias);  // unknown alias: BASE/1002 naming it
void DBSELECTAREA(int area);                // 1-based area number; 0: the lowest free area
int SELECT();                               // number of the selected area
bool USED(std::string_view alias);          // is a table open under alias? never throws
std::string ALIAS();                        // alias of the selected area, "" when empty
void DBCLOSEALL();                          // closes every area with its indexes
void DBCLOSEAREA();                         // closes the selected area

// Structure of the selected area's table, fields in their order.
std::vector<FieldInfo> DBSTRUCT();

// ---- Index orders ------------------------------------------------------------
void ORDLISTCLEAR();                   // close all indexes but the production one; no tag controls
void ORDLISTADD(std::string_view path);  // ".cdx" added; an open file is not reopened
// Creation condition: only the start record is given. On an empty area it is
// refused quietly (returns false).
bool ORDCONDSET(std::uint32_t startRecord);
// Creates a tag in the production index (file "" ) or the named file, written
// whole under a temporary name and renamed into place (within an IndexBuild,
// see below, a new production index stays under that name). The key's type
// and length come from evaluating `key` on a blank record (text: its length,
// at most 240; number: 8 bytes). The new tag controls; the area goes to the
// top. Creating the production index file marks the table's header (at
// publish() within a build). A tag that cannot be made gives "DBFCDX/1006
// Create error" naming the index file, the file as it was: a blank name or a
// key expression past 510 bytes (before any key is read), a file that cannot
// be written, one that would pass 4 GB, and memory refused (DOS error 8).
void ORDCREATE(std::string_view file, std::string_view tag, std::string_view keyText,
               KeyFunction key, bool unique = false);

// A new production index built as one file, so that the index file never
// appears with only some of its tags. While the build lasts, the production
// index that ORDCREATE creates in the area selected when the build began
// (because its file is missing), with every tag added to it, lives only in a
// file under a temporary name in the table's folder; the area reads its tags
// from there and each ORDCREATE otherwise behaves as without the build.
// publish() flushes that file, renames it into place and then marks the
// table's header. A build that ends without publish (an error on the way,
// or the area closed meanwhile) removes the file and leaves the area without
// that index. On an empty area, or with the production index file already
// there, a build changes nothing. One build at a time per area.
class IndexBuild {
 public:
  IndexBuild();
  ~IndexBuild();
  IndexBuild(const IndexBuild&) = delete;
  IndexBuild& operator=(const IndexBuild&) = delete;
  // Throws DBFCDX/1006 "Create error" naming the index file when it cannot
  // be put in place (the build stays open, and its end removes the file),
  // DBFCDX/1011 when the header cannot be marked.
  void publish();

 private:
  std::uint64_t m_area = 0;  // serial of the area; 0 for none
};
// Selects a tag by name (first 10 characters, case ignored); an unknown name
// selects record order without error. No move.
void ORDSETFOCUS(std::string_view tag);
std::string ORDSETFOCUS();            // name of the controlling tag, "" in record order
int ORDNUMBER();                      // 0 in record order
std::string ORDKEY();                 // key text of the controlling tag
std::uint32_t ORDKEYNO();             // place of the current record in the order (see below)
std::uint32_t ORDKEYCOUNT();          // number of keys (see below)

// ---- Moves -------------------------------------------------------------------
void DBGOTOP();                       // first visible record of the order, else end of file
void DBGOBOTTOM();                    // last visible record, else end of file
void DBGOTO(std::uint32_t record);    // any record, visible or not; past the last: end of file
// Steps n visible records (negative: back). Forward past the last gives end of
// file; back past the first stops on the first and sets BOF().
void DBSKIP(long n = 1);
// Soft seek (the only kind the program uses when soft is true): first visible
// record whose key equals or follows `key`, a key that starts with `key`
// counting as equal; else end of file. Returns FOUND().
bool DBSEEK(std::string_view key, bool soft);
void DBLOCATE(Condition condition);   // from the top: first visible record where true
void DBCONTINUE();                    // the same from the next record
bool FOUND();                         // false on an empty area
void DBSETFILTER(Condition condition);  // passes unless false; no move
void DBCLEARFILTER();
bool DBFILTERED();                    // is a filter set?
// From the top (or, with a while-condition, from the current record) through
// the visible records in order until end of file or a false while-condition.
void DBEVAL(Action action, Condition forCondition = {}, Condition whileCondition = {});

bool DBEOF();
bool DBBOF();
std::uint32_t RECNO();      // record count + 1 at end of file; 0 on an empty area
std::uint32_t RECCOUNT();   // records in the file, hidden ones included
bool DELETED();             // current record marked deleted
bool DBPASSESFILTER();      // current record passes the filter (true when none)
bool DBHASKEY();            // current record has a key in the controlling order

// ORDKEYNO: place of the current record in the controlling order, from 1; 0 at
// end of file. With a filter only visible records count (0 when the current one
// is not visible); without one every key counts, deleted ones too.
// ORDKEYCOUNT: the number of such keys. In record order the same counts over
// record numbers.

// Throws DBFCDX/1010 "Read error" when the selected area's table no longer
// holds every record (another program has shortened the file since it was
// opened) or a read met a page of it that is gone; does nothing on an empty
// area. One system call: for the end of a pass over records, before what it
// read is shown, not for each record.
void checkTableWhole();

// ---- Fields ------------------------------------------------------------------
// A field of the table open under an alias, looked up once and then read from
// that area's current record (a blank record at end of file).
class FieldRef {
 public:
  FieldRef() = default;
  // Throws BASE/1002 for an alias with no table and BASE/1004... for a field
  // the table does not have.
  FieldRef(std::string_view alias, std::string_view field);

  char type() const;
  int length() const;
  int decimals() const;
  // The raw bytes of the field in the current record; valid until the next
  // move of that area.
  std::string_view raw() const;
  Value value() const;
  double number() const;   // N, F, I, Y, B; 0 for blanks
  std::string text() const;  // C: full width with trailing blanks

 private:
  int m_area = 0;
  int m_field = -1;
};

// Reads a field of the selected area by name (e.g. in a condition).
Value FIELDGET(std::string_view field);

}  // namespace quorvat::engine
