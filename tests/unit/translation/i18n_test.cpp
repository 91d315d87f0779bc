#include "logic/translation/i18n.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_folder.h"
#include "unit/translation/hit_bytes.h"

namespace quorvat {
namespace {

using testing::hitFile;
using testing::hitHeader;
using testing::noTextRecord;
using testing::textRecord;
using testing::writeFile;

// Each test runs in an empty working folder with no catalogue in force.
class I18n : public ::testing::Test {
 protected:
  void SetUp() override { SETLANGUAGE("en_US"); }
  void TearDown() override { SETLANGUAGE("en_US"); }

  void putCatalogue(const std::string& code, const std::string& bytes) {
    writeFile(m_folder.path() / "i18n" / (code + ".hit"), bytes);
  }

  testing::TempFolder m_folder{testing::TempFolder::AsWorkingFolder};
};

const std::string kSpanish = hitFile({{"&Ayuda", "&Ayuda (es)"}, {"Jugador", "Jugador (es)"}}, "Castellano");

TEST_F(I18n, WithoutCatalogueTextsShowAsWritten) {
  EXPECT_FALSE(SETLANGUAGE("sp_SP"));  // no folder i18n
  EXPECT_EQ(I18N("&Jugadores"), "&Jugadores");
  EXPECT_EQ(I18N(""), "");
}

TEST_F(I18n, TranslatesFromTheCatalogueOfTheCode) {
  putCatalogue("en_EN", hitFile({{"&Jugadores", "&Players"}, {"Jugador", "Player"}}));
  ASSERT_TRUE(SETLANGUAGE("en_EN"));
  EXPECT_EQ(I18N("&Jugadores"), "&Players");
  EXPECT_EQ(I18N("Jugador"), "Player");
  EXPECT_EQ(I18N("Partidas"), "Partidas");  // not in the catalogue
}

TEST_F(I18n, MatchesTextsExactly) {
  putCatalogue("en_EN", hitFile({{"ESP", "GBR"}, {"Jugadores", "Players"}, {"Pais ", "Country"}, {"pais", "country"}}));
  ASSERT_TRUE(SETLANGUAGE("en_EN"));
  EXPECT_EQ(I18N("&Jugadores"), "&Jugadores");  // the "&" is part of the text
  EXPECT_EQ(I18N("Pais"), "Pais");              // neither the trailing blank nor the case matches
  EXPECT_EQ(I18N("PAIS"), "PAIS");
  EXPECT_EQ(I18N("ESP"), "GBR");                // the country box's default answer is looked up too
}

TEST_F(I18n, AbsentAndEmptyTranslations) {
  // "¿" with L = 0 stays untranslated; "Es este?" with L = 1 becomes empty.
  putCatalogue("eu_EU", hitHeader(2) + textRecord("Es este?") + textRecord("") + textRecord("\xBF") + noTextRecord());
  ASSERT_TRUE(SETLANGUAGE("eu_EU"));
  EXPECT_EQ(I18N("Es este?"), "");
  EXPECT_EQ(I18N("\xBF"), "\xBF");
}

TEST_F(I18n, FailedLoadKeepsTheCatalogueInForce) {
  putCatalogue("sp_SP", kSpanish);
  ASSERT_TRUE(SETLANGUAGE("sp_SP"));
  struct Case { const char* what; std::optional<std::string> eusCatalogue; };
  std::string badSignature = hitFile({{"Jugador", "Jokalaria"}});
  badSignature[4] = '\x01';
  const Case cases[] = {
      {"missing file", std::nullopt},
      {"N = 3 with two entries", hitHeader(3) + textRecord("&Ayuda") + textRecord("&Laguntza") +
                                     textRecord("Jugador") + textRecord("Jokalaria")},
      {"bad signature", badSignature},
      {"shorter than the header", kSpanish.substr(0, 100)},
  };
  for (const auto& c : cases) {
    if (c.eusCatalogue) putCatalogue("eu_EU", *c.eusCatalogue);
    EXPECT_FALSE(SETLANGUAGE("eu_EU")) << c.what;
    EXPECT_EQ(I18N("Jugador"), "Jugador (es)") << c.what;
    EXPECT_EQ(I18N("&Ayuda"), "&Ayuda (es)") << c.what;
  }
}

TEST_F(I18n, EmptyCatalogueReplacesTheOneInForce) {
  putCatalogue("sp_SP", kSpanish);
  putCatalogue("eu_EU", hitHeader(0) + textRecord("Jugador") + textRecord("Jokalaria"));
  ASSERT_TRUE(SETLANGUAGE("sp_SP"));
  ASSERT_TRUE(SETLANGUAGE("eu_EU"));
  EXPECT_EQ(I18N("Jugador"), "Jugador");
}

TEST_F(I18n, EntriesUpToTheEndOfTheFile) {
  putCatalogue("eu_EU", hitHeader(-1) + textRecord("&Ayuda") + textRecord("&Laguntza") + textRecord("Jugador") +
                            textRecord("Jokalaria") + textRecord("Pais"));
  ASSERT_TRUE(SETLANGUAGE("eu_EU"));
  EXPECT_EQ(I18N("&Ayuda"), "&Laguntza");
  EXPECT_EQ(I18N("Jugador"), "Jokalaria");
  EXPECT_EQ(I18N("Pais"), "Pais");
}

TEST_F(I18n, BaseCodeDropsTheCatalogueWithoutReadingAFile) {
  putCatalogue("sp_SP", kSpanish);
  putCatalogue("en_US", hitFile({{"Jugador", "Player"}}));
  ASSERT_TRUE(SETLANGUAGE("sp_SP"));
  EXPECT_TRUE(SETLANGUAGE("en_US"));
  EXPECT_EQ(I18N("Jugador"), "Jugador");
  // Only the exact code is the base code; another spelling names a file.
  ASSERT_TRUE(SETLANGUAGE("sp_SP"));
  EXPECT_FALSE(SETLANGUAGE("EN_US "));
  EXPECT_EQ(I18N("Jugador"), "Jugador (es)");
}

TEST_F(I18n, CodeWithAZeroByteNamesNoFile) {
  writeFile(m_folder.path() / "i18n" / "sp_SP", kSpanish);  // what a cut name would open
  EXPECT_FALSE(SETLANGUAGE(std::string_view("sp_SP\0", 6)));
  EXPECT_EQ(I18N("Jugador"), "Jugador");
}

TEST_F(I18n, CatalogueFolderIsFoundWhateverItsCase) {
  writeFile(m_folder.path() / "I18N" / "Sp_sp.HIT", kSpanish);
  ASSERT_TRUE(SETLANGUAGE("sp_SP"));
  EXPECT_EQ(I18N("Jugador"), "Jugador (es)");
}

// Sets or unsets an environment variable for as long as it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = ::getenv(name)) m_old = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_old)
      ::setenv(m_name, m_old->c_str(), 1);
    else
      ::unsetenv(m_name);
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

TEST_F(I18n, EnvironmentLanguageLoadsBeforeStartUp) {
  putCatalogue("eu_EU", hitFile({{"Jugador", "Jokalaria"}}));
  putCatalogue("en_EN", hitFile({{"Jugador", "Player"}}));
  putCatalogue("en_US", hitFile({{"Jugador", "Player (US)"}}));
  struct Case { const char* lang; const char* lcAll; const char* expected; };
  const Case cases[] = {
      {"eu_EU", "en_EN", "Jokalaria"},    // LANG first
      {nullptr, "en_EN", "Player"},       // LC_ALL when LANG is not set
      {"en_US", nullptr, "Player (US)"},  // no base-code rule here
      {"fr_FR", "en_EN", "Jugador"},      // LANG names a missing catalogue
      {"", "en_EN", "Jugador"},           // set but empty still counts as set
      {nullptr, nullptr, "Jugador"},
  };
  for (const auto& c : cases) {
    SETLANGUAGE("en_US");
    ScopedEnv lang("LANG", c.lang);
    ScopedEnv lcAll("LC_ALL", c.lcAll);
    loadEnvironmentLanguage();
    EXPECT_EQ(I18N("Jugador"), c.expected) << (c.lang ? c.lang : "(unset)") << " / "
                                           << (c.lcAll ? c.lcAll : "(unset)");
  }
}

TEST_F(I18n, FailedEnvironmentLoadKeepsTheCatalogue) {
  putCatalogue("sp_SP", kSpanish);
  ASSERT_TRUE(SETLANGUAGE("sp_SP"));
  ScopedEnv lang("LANG", "en_US.UTF-8");
  loadEnvironmentLanguage();
  EXPECT_EQ(I18N("Jugador"), "Jugador (es)");
}

// A catalogue is read up to the end of its entries, so what follows them,
// however large, does not matter; a file is refused only by its bytes. The
// large files here are sparse: zeros, which read as entries that keep no text.
TEST_F(I18n, AHugeFileLoadsOrFailsByItsBytes) {
  putCatalogue("sp_SP", kSpanish);
  const std::filesystem::path basque = m_folder.path() / "i18n" / "eu_EU.hit";
  const std::string entry = textRecord("Jugador") + textRecord("Jokalaria");
  constexpr std::uintmax_t k17Mb = std::uintmax_t{17} << 20;
  constexpr std::uintmax_t k1Tb = std::uintmax_t{1} << 40;
  struct Case { const char* what; std::string start; std::uintmax_t size; bool loads; };
  const Case cases[] = {
      {"an entry, then 17 MB of zeros", hitHeader(1) + entry, k17Mb, true},
      {"an entry, then zeros up to 1 TB", hitHeader(1) + entry, k1Tb, true},
      {"1 TB of zeros: no signature", "", k1Tb, false},
      {"N = -1, then zeros up to 1 TB: entries without end", hitHeader(-1) + entry, k1Tb, false},
      {"N = -1, then 17 MB of zeros", hitHeader(-1) + entry, k17Mb, false},
      {"the largest N, then zeros up to 1 TB", hitHeader(INT32_MAX) + entry, k1Tb, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SETLANGUAGE("sp_SP"));
    putCatalogue("eu_EU", c.start);
    std::filesystem::resize_file(basque, c.size);
    EXPECT_EQ(SETLANGUAGE("eu_EU"), c.loads) << c.what;
    EXPECT_EQ(I18N("Jugador"), c.loads ? "Jokalaria" : "Jugador (es)") << c.what;
  }

  // Named by the environment before start-up: the same rules.
  ASSERT_TRUE(SETLANGUAGE("sp_SP"));
  putCatalogue("eu_EU", hitHeader(-1) + entry);
  std::filesystem::resize_file(basque, k1Tb);
  ScopedEnv lang("LANG", "eu_EU");
  loadEnvironmentLanguage();
  EXPECT_EQ(I18N("Jugador"), "Jugador (es)");
  putCatalogue("eu_EU", hitHeader(1) + entry);
  std::filesystem::resize_file(basque, k1Tb);
  loadEnvironmentLanguage();
  EXPECT_EQ(I18N("Jugador"), "Jokalaria");
}

}  // namespace
}  // namespace quorvat
