// The same players in SQLite, for comparison: every record of the generated
// table, read through our engine in record order and inserted into a SQLite
// table (rowid = record number), texts without their padding, outside any
// timed region. SQLite is run in each of the settings below; the benchmarks
// take, per operation, the fastest of them in the same run and name it.
//
// Run everything with: tools/bench.sh
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/workspace.h"

namespace quorvat::bench {

// How SQLite is set up: in memory, or a database file in the data folder,
// memory-mapped, with neither syncing nor a journal; with or without the
// sorter's helper threads for building indexes.
struct SqliteSetting {
  const char* name;
  bool file;
  int sorterThreads;
};

inline const std::vector<SqliteSetting>& sqliteSettings() {
  static const std::vector<SqliteSetting> settings = {
      {"memory, 1 GB cache", false, 0},
      {"memory, 1 GB cache, 4 sorter threads", false, 4},
      {"file, mmap, sync off, no journal", true, 0},
      {"file, mmap, sync off, no journal, 4 sorter threads", true, 4},
  };
  return settings;
}

class Sqlite {
 public:
  // In memory as before.
  Sqlite() : Sqlite(sqliteSettings().front()) {}
  // A file setting puts its database in the working folder, removed at the end.
  explicit Sqlite(const SqliteSetting& setting) {
    if (setting.file) {
      m_path = "quorvat_bench_" + std::to_string(::getpid()) + ".sqlite";
      ::unlink(m_path.c_str());
    }
    if (sqlite3_open(setting.file ? m_path.c_str() : ":memory:", &m_db) != SQLITE_OK)
      throw std::runtime_error("sqlite3_open failed");
    exec("PRAGMA cache_size=-1000000");
    if (setting.file) {
      exec("PRAGMA mmap_size=4294967296");
      exec("PRAGMA synchronous=OFF");
      exec("PRAGMA journal_mode=OFF");
    }
    if (setting.sorterThreads > 0) {
      exec("PRAGMA threads=" + std::to_string(setting.sorterThreads));
      if (integerOf("PRAGMA threads") != setting.sorterThreads)
        throw std::runtime_error("this SQLite has no sorter threads");
    }
  }
  ~Sqlite() {
    sqlite3_close(m_db);
    if (!m_path.empty()) ::unlink(m_path.c_str());
  }
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  sqlite3* db() { return m_db; }

  void exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string text = message ? message : "?";
      sqlite3_free(message);
      throw std::runtime_error("sqlite: " + text + " in " + sql);
    }
  }

  // The first column of the first row of `sql`, as an integer (0 when none).
  long long integerOf(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(m_db) + " in " + sql);
    const long long v = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    return v;
  }

 private:
  sqlite3* m_db = nullptr;
  std::string m_path;
};

class Statement {
 public:
  Statement(Sqlite& db, const std::string& sql) {
    if (sqlite3_prepare_v2(db.db(), sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db.db()) + " in " + sql);
    }
  }
  ~Statement() { sqlite3_finalize(m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
  }
  void bind(int i, std::string_view text) {
    sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bind(int i, double v) { sqlite3_bind_double(m_stmt, i, v); }
  void bind(int i, long long v) { sqlite3_bind_int64(m_stmt, i, v); }
  bool step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errstr(rc));
  }
  long long integer(int column) { return sqlite3_column_int64(m_stmt, column); }
  std::string_view text(int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
             : std::string_view();
  }

 private:
  sqlite3_stmt* m_stmt = nullptr;
};

// A text field's bytes without the blanks that pad it to the field's width.
inline std::string_view withoutPadding(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// Loads every record of the table open in the selected work area (record
// order, deleted ones left out) into a new table `players`. Texts are stored
// as the program shows them, without the trailing blanks that pad them to
// their field's width, as a SQLite user stores them. The generated texts hold
// no byte below the blank, so trimmed names sort as the padded keys of our
// tags do, and a prefix compares with them as with those keys.
inline void loadPlayers(Sqlite& db) {
  db.exec(
      "CREATE TABLE players(cod_fide INTEGER, jug TEXT, tit TEXT, pais TEXT, elo INTEGER,"
      " npar INTEGER, fec_nac TEXT, sex_inac_n TEXT, com TEXT)");
  const char* names[] = {"COD_FIDE", "JUG", "TIT", "PAIS", "ELO", "NPAR", "FEC_NAC", "SEX_INAC_N", "COM"};
  const std::string alias = engine::ALIAS();
  std::vector<engine::FieldRef> fields;
  for (const char* n : names) fields.emplace_back(alias, n);
  db.exec("BEGIN");
  Statement insert(db, "INSERT INTO players(rowid, cod_fide, jug, tit, pais, elo, npar, fec_nac,"
                       " sex_inac_n, com) VALUES(?,?,?,?,?,?,?,?,?,?)");
  engine::ORDSETFOCUS("");
  for (engine::DBGOTOP(); !engine::DBEOF(); engine::DBSKIP(1)) {
    insert.reset();
    insert.bind(1, static_cast<long long>(engine::RECNO()));
    for (int i = 0; i < 9; ++i) {
      if (fields[i].type() == 'C') insert.bind(i + 2, withoutPadding(fields[i].raw()));
      else insert.bind(i + 2, static_cast<long long>(fields[i].number()));
    }
    insert.step();
  }
  db.exec("COMMIT");
}

inline void createSqliteIndexes(Sqlite& db) {
  db.exec("CREATE INDEX players_jug ON players(upper(jug))");
  db.exec("CREATE INDEX players_elo ON players(5000-elo)");
  db.exec("CREATE INDEX players_npar ON players(500-npar)");
}

inline void dropSqliteIndexes(Sqlite& db) {
  db.exec("DROP INDEX IF EXISTS players_jug");
  db.exec("DROP INDEX IF EXISTS players_elo");
  db.exec("DROP INDEX IF EXISTS players_npar");
}

}  // namespace quorvat::bench
