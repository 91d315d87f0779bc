// The catalogue tool and the catalogues shipped with the program: built by the
// tool, read back by the program's own reader.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "logic/translation/catalogue.h"
#include "logic/translation/i18n.h"
#include "support/temp_folder.h"
#include "unit/translation/hit_bytes.h"

namespace quorvat::translation {
namespace {

using quorvat::testing::readFile;
using quorvat::testing::writeFile;

// Runs the tool; its exit status.
int makeCatalogue(const std::filesystem::path& source, const std::filesystem::path& out) {
  // The tool is the built program in QUORVAT_TOOLS_DIR, run through the shell rather than called
  // in-process.
  const std::string tool = std::string(QUORVAT_TOOLS_DIR) + "/quorvat_make_catalogue";
  // Each argument is wrapped in single quotes so a path with spaces reaches the tool as one
  // argument; the tool's error output is discarded so the many refused sources keep the test log
  // quiet.
  const std::string command = "'" + tool + "' '" + source.string() + "' '" + out.string() + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  // A tool ended by a signal rather than by exit gives -1, so a crash never passes as success, yet
  // still counts as a non-zero result in the rejection test.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every text the program looks up, with the group within which its access
// key must be unique ("" where the text has no access key to share). The
// menu bar's keys work in the whole main window, so they share its group.
struct ProgramText {
  std::string text;
  std::string group;
};
// Built once on first call and shared by every test; group names are only compared with each
// other, never looked up.
const std::vector<ProgramText>& programTexts() {
  static const std::vector<ProgramText> texts = {
      {"Lista Elo RORO Darur 2006 - 6.07.2006 - v1.24", ""},
      {"&Jugadores", "main window"}, {"&Listados", "main window"}, {"&Torneos", "main window"},
      {"&Ayuda", "main window"},
      {"Ver jugadores QMW", "menu Jugadores"}, {"Ver jugadores de un pa\xEDs", "menu Jugadores"},
      {"Ver todos los jugadores", "menu Jugadores"},
      {"Listado &HTML con los jugadores visibles", "menu Listados"},
      {"Listado HTML con los &n primeros jugadores visibles", "menu Listados"},
      {"&Ver torneos contabilizados", "menu Torneos"},
      {"Acerca de...", "menu Ayuda"},
      {"Cod.FIDE", "player list"}, {"Jugador", "player list"}, {"Titulo", "player list"}, {"Pais", "player list"},
      {"ELO", "player list"}, {"Partidas", "player list"}, {"Nacimiento", "player list"}, {"Sex/Inac", "player list"},
      {"&Buscar", "main window"}, {"Buscar comienzo del jugador", ""}, {"Buscar &Texto", "main window"},
      {"Buscar cualquier parte del nombre del jugador", ""}, {"Buscar &Siguiente", "main window"},
      {"Buscar desde el jugador actual hasta el final del fichero", ""},
      {"\xBF", ""}, {"Es este?", ""}, {"Texto no encontrado", ""},
      {"C\xF3" "digo del pa\xEDs (tres letras)", ""}, {"\xA1Introduzca...!", ""}, {"ESP", ""},
      {"N\xFAmero de jugadores a imprimir", ""},
      {" - Torneos contabilizados", ""},
      {"Codigo", "tournaments window"}, {"Torneo", "tournaments window"}, {"Sede", "tournaments window"},
      {"Fed", "tournaments window"}, {"Jugs", "tournaments window"}, {"S", "tournaments window"},
      {"CAT", "tournaments window"}, {"EDF", "tournaments window"}, {"F_Inicio", "tournaments window"},
      {"F_Fin", "tournaments window"}, {"Recibido", "tournaments window"}, {"Arbitro", "tournaments window"},
      {"Arbitro_A", "tournaments window"}, {"ORG", "tournaments window"}, {"Zona", "tournaments window"},
  };
  return texts;
}

// The access keys of a text: the characters after single "&" ("&&" is a
// literal ampersand), lower-cased.
std::vector<char> accessKeys(const std::string& text) {
  std::vector<char> keys;
  // Stops one short of the end, so a lone trailing "&" yields no key; for example "A&&B &Ver"
  // skips the doubled ampersand and yields the single key 'v'.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      // Steps over the second ampersand so it cannot start a key of its own.
      ++i;
      continue;
    }
    char c = text[i + 1];
    // Only ASCII capitals are folded; bytes above 0x7F are kept as they are, so 'V' and 'v' clash
    // while accented letters of different case do not.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    keys.push_back(c);
  }
  return keys;
}

// A set of 49 and a list of 49 together mean no text is listed twice.
TEST(ProgramTexts, AreFortyNineDistinctTexts) {
  std::set<std::string> distinct;
  for (const auto& t : programTexts()) distinct.insert(t.text);
  EXPECT_EQ(distinct.size(), 49u);
  EXPECT_EQ(programTexts().size(), 49u);
}

class ShippedCatalogue : public ::testing::TestWithParam<const char*> {};

// For each shipped language: builds its catalogue, checks which texts it holds and their access
// keys, then loads it through SETLANGUAGE and I18N, once plainly and once with the file enlarged.
TEST_P(ShippedCatalogue, TranslatesEveryProgramTextWithUniqueAccessKeys) {
  const std::string code = GetParam();
  quorvat::testing::TempFolder folder(quorvat::testing::TempFolder::AsWorkingFolder);
  const auto source = std::filesystem::path(QUORVAT_SOURCE_DIR) / "tools" / "catalogues" / (code + ".txt");
  // The output goes to the temporary working folder, so the shipped source is only read.
  ASSERT_EQ(makeCatalogue(source, folder.path() / "out.hit"), 0);
  const auto catalogue = readCatalogue(readFile(folder.path() / "out.hit"));
  ASSERT_TRUE(catalogue);
  EXPECT_FALSE(catalogue->languageName.empty());

  // Exactly the program's texts, in the order the lookup relies on.
  std::map<std::string, std::string> translations;
  for (std::size_t i = 0; i < catalogue->entries.size(); ++i) {
    const CatalogueEntry& e = catalogue->entries[i];
    if (i > 0) {
      EXPECT_TRUE(textBefore(catalogue->entries[i - 1].source, e.source)) << e.source;
    }
    // Stops this language's test at the first untranslated source, since the later checks read
    // translations by source.
    ASSERT_TRUE(e.translation) << "no translation for " << e.source;
    translations[e.source] = *e.translation;
  }
  std::set<std::string> expected;
  for (const auto& t : programTexts()) expected.insert(t.text);
  // Checked in both directions: no entry beyond the program's texts, and none of the program's
  // texts left out.
  for (const auto& [text, translation] : translations) EXPECT_TRUE(expected.count(text)) << "unknown text " << text;
  for (const auto& text : expected) EXPECT_TRUE(translations.count(text)) << "missing " << text;
  EXPECT_EQ(translations["ESP"], "ESP");

  std::map<std::string, std::map<char, std::string>> keysByGroup;
  for (const auto& t : programTexts()) {
    const std::string& translation = translations[t.text];
    const std::vector<char> keys = accessKeys(translation);
    // A translation may hold at most one access key, and must hold exactly one when its source has
    // one; a source without a key may still gain one in translation.
    EXPECT_LE(keys.size(), 1u) << translation;
    if (!accessKeys(t.text).empty()) {
      EXPECT_EQ(keys.size(), 1u) << "no access key in " << translation;
    }
    // Texts with no group, and translations with no key, take no part in the clash check.
    if (t.group.empty() || keys.empty()) continue;
    // emplace keeps the first text for a key, so on a clash the message names both the new
    // translation and the one already holding that key.
    const auto [it, fresh] = keysByGroup[t.group].emplace(keys[0], translation);
    EXPECT_TRUE(fresh) << t.group << ": \"" << translation << "\" and \"" << it->second << "\" share '" << keys[0]
                       << "'";
  }

  // Loaded as the program loads it, blanks and all.
  std::filesystem::create_directory(folder.path() / "i18n");
  // Placed in the working folder's i18n directory under the language code, from where
  // SETLANGUAGE(code) below loads it.
  std::filesystem::rename(folder.path() / "out.hit", folder.path() / "i18n" / (code + ".hit"));
  ASSERT_TRUE(SETLANGUAGE(code));
  for (const auto& t : programTexts()) EXPECT_EQ(I18N(t.text), translations[t.text]) << t.text;
  // The leading blank must survive loading, not be trimmed.
  EXPECT_EQ(I18N(" - Torneos contabilizados").front(), ' ');

  // Whatever follows the entries is not read: 17 MB of zeros (sparse) after them.
  const auto hit = folder.path() / "i18n" / (code + ".hit");
  // 17 << 20 appends 17,825,792 bytes; growing a file this way writes nothing, so the added space
  // reads as zeros.
  std::filesystem::resize_file(hit, std::filesystem::file_size(hit) + (std::uintmax_t{17} << 20));
  // Switching away first makes the next SETLANGUAGE(code) a change of language rather than a
  // repeat of the current one.
  SETLANGUAGE("en_US");
  ASSERT_TRUE(SETLANGUAGE(code));
  for (const auto& t : programTexts()) EXPECT_EQ(I18N(t.text), translations[t.text]) << t.text;
  // Leaves the process in en_US so later tests do not run with this catalogue.
  SETLANGUAGE("en_US");
}

// Runs once per shipped language; each code names both the source file and the installed
// catalogue.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedCatalogue, ::testing::Values("en_EN", "eu_EU"));

TEST(MakeCatalogue, WritesSortedEntriesInTheCatalogueLayout) {
  quorvat::testing::TempFolder folder(quorvat::testing::TempFolder::AsWorkingFolder);
  // The source mixes a byte-order mark, a comment, CRLF and blank lines, indented keywords,
  // trailing blanks and escapes, all of which the tool must accept.
  writeFile(folder.path() / "src.txt",
            "\xEF\xBB\xBF# a comment after a byte-order mark\n"
            "language \"Euskara\"\r\n"
            "\n"
            "msgid \"\xC2\xBF\"\n"          // UTF-8 for the inverted question mark
            "msgstr \"Hau al da: \"\n"
            "  msgid \" - Torneos\"\n"
            "  msgstr \" - Txapelketak  \"\n"
            "msgid \"&Ayuda\"\n"
            "msgstr \"&Laguntza \\\"\\\\\\t\\x80\xE2\x82\xAC\"\n"  // escapes, then the euro sign in UTF-8
            "msgid \"ESP\"\n"
            "msgstr \"\"\n");
  ASSERT_EQ(makeCatalogue(folder.path() / "src.txt", folder.path() / "eu.hit"), 0);

  using quorvat::testing::hitHeader;
  using quorvat::testing::textRecord;
  std::string expected = hitHeader(4, "Euskara");
  expected.replace(5, 7, std::string(7, '\0'));  // the tool leaves the other text fields empty
  // Records come out sorted by byte, not in source order: ' ' (0x20) before '&' (0x26) before 'E'
  // (0x45) before 0xBF, each source followed by its translation.
  expected += textRecord(" - Torneos") + textRecord(" - Txapelketak  ");
  // The escapes give a quote, a backslash and a tab, and both the \x80 escape and the UTF-8 euro
  // sign become the same byte 0x80.
  expected += textRecord("&Ayuda") + textRecord("&Laguntza \"\\\t\x80\x80");
  // An empty msgstr is written as an entry without translation, not as an empty text.
  expected += textRecord("ESP") + quorvat::testing::noTextRecord();
  // The two-byte UTF-8 msgid is stored as a single CP1252 byte, and the translation keeps its
  // trailing blank.
  expected += textRecord("\xBF") + textRecord("Hau al da: ");
  EXPECT_EQ(readFile(folder.path() / "eu.hit"), expected);
}

TEST(MakeCatalogue, RejectsBadSourcesWithoutTouchingTheOutput) {
  // Each case pairs a description, printed on failure, with a source the tool must refuse.
  struct Case { const char* what; std::string source; };
  const std::string language = "language \"English\"\n";
  const Case cases[] = {
      {"no language line", "msgid \"a\"\nmsgstr \"b\"\n"},
      {"two language lines", language + language},
      {"language name too long", "language \"" + std::string(50, 'x') + "\"\n"},
      {"msgid without msgstr", language + "msgid \"a\"\nmsgid \"b\"\nmsgstr \"c\"\n"},
      {"msgid at the end", language + "msgid \"a\"\n"},
      {"msgstr without msgid", language + "msgstr \"a\"\n"},
      {"the same msgid twice", language + "msgid \"a\"\nmsgstr \"b\"\nmsgid \"a\"\nmsgstr \"c\"\n"},
      {"empty msgid", language + "msgid \"\"\nmsgstr \"x\"\n"},
      {"unknown keyword", language + "msgctxt \"a\"\n"},
      {"no quotes", language + "msgid a\nmsgstr \"b\"\n"},
      {"no closing quote", language + "msgid \"a\nmsgstr \"b\"\n"},
      {"text after the quote", language + "msgid \"a\" b\nmsgstr \"b\"\n"},
      {"unknown escape", language + "msgid \"a\\q\"\nmsgstr \"b\"\n"},
      {"short hexadecimal escape", language + "msgid \"a\\x4\"\nmsgstr \"b\"\n"},
      {"zero byte", language + "msgid \"a\\x00\"\nmsgstr \"b\"\n"},
      {"character outside CP1252", language + "msgid \"a\"\nmsgstr \"\xE2\x86\x92\"\n"},
      {"malformed UTF-8", language + "msgid \"a\"\nmsgstr \"\xC3(\"\n"},
      {"text too long", language + "msgid \"a\"\nmsgstr \"" + std::string(65534, 'x') + "\"\n"},
  };
  quorvat::testing::TempFolder folder(quorvat::testing::TempFolder::AsWorkingFolder);
  for (const auto& c : cases) {
    writeFile(folder.path() / "src.txt", c.source);
    // Rewritten before every case, so a case that clobbers the output is caught on its own.
    writeFile(folder.path() / "out.hit", "old");
    EXPECT_NE(makeCatalogue(folder.path() / "src.txt", folder.path() / "out.hit"), 0) << c.what;
    // A refused source must leave the existing output as it was, neither truncated nor partly
    // written.
    EXPECT_EQ(readFile(folder.path() / "out.hit"), "old") << c.what;
  }
  // A source file that does not exist is refused too.
  EXPECT_NE(makeCatalogue(folder.path() / "missing.txt", folder.path() / "out.hit"), 0);
}

}  // namespace
}  // namespace quorvat::translation
