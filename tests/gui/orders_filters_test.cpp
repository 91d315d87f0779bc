// Header-click orders and the filters of the players menu, run on the real
// main list window over a small players table.
#include <QtTest>

#include <cctype>

#include <filesystem>

#include "main_window_fixture.h"
#include "test_catalogue.h"

using namespace quorvat;
using namespace quorvat::testing;
using namespace quorvat::toolkit;

namespace {

std::string order() {
  std::string tag = engine::ORDSETFOCUS();
  for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tag;
}

// The list shows the first page of `expected` with its first player selected.
void checkShowsFromTop(const std::vector<long>& expected) {
  const auto shown = listRecords();
  QCOMPARE(shown, head(expected, static_cast<size_t>(rowsPerPage())));
  QCOMPARE(listValue(), expected.empty() ? 0L : expected[0]);
}

}  // namespace

class OrdersFiltersTest : public QObject {
  Q_OBJECT

  TempFolder m_folder;
  std::filesystem::path m_startFolder;

 private slots:
  void initTestCase() {
    m_startFolder = std::filesystem::current_path();
    writePlayersTable(m_folder.path(), samplePlayers());
    // A second table, to see that the procedures select the area that was
    // selected before them again.
    writePlayersTable(m_folder.path() / "other", {samplePlayers()[0]});
    writeCatalogue(m_folder.path(), "en_EN",
                   {{"C\xF3" "digo del pa\xEDs (tres letras)", "Country code (three letters)"},
                    {"\xA1Introduzca...!", "Enter...!"},
                    {"ESP", "FRA"}});
    std::filesystem::current_path(m_folder.path());
    startProgram();
  }
  void init() { beginCase(m_folder.path()); }
  void cleanup() { endCase(); }
  void cleanupTestCase() { std::filesystem::current_path(m_startFolder); }

  // A header click makes its tag the order and shows the list from the first
  // player the filter keeps; the filter survives it.
  void headerClickShowsTheOrderFromItsFirstPlayer_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("country");  // "" for no filter
    QTest::addColumn<QString>("expectedOrder");
    QTest::newRow("rating") << "Elo" << "" << "ELO";
    QTest::newRow("games") << "NPar" << "" << "NPAR";
    QTest::newRow("name") << "Jug" << "" << "JUG";
    QTest::newRow("rating, one country") << "Elo" << "ESP" << "ELO";
    QTest::newRow("games, one country") << "NPar" << "ESP" << "NPAR";
  }
  void headerClickShowsTheOrderFromItsFirstPlayer() {
    QFETCH(QString, tag);
    QFETCH(QString, country);
    QFETCH(QString, expectedOrder);
    HOJEARLISTA();
    whileActive([=] {
      if (!country.isEmpty()) {
        queueAnswer({true, country.toStdString()});
        QUORVATJP();
      }
      CLICAB(tag.toStdString());
      QCOMPARE(QString::fromStdString(order()), expectedOrder);
      const std::vector<long>& all = expectedOrder == "ELO"    ? kRatingOrder
                                     : expectedOrder == "NPAR" ? kGamesOrder
                                                               : kNameOrder;
      const std::vector<long> spanish = {kGarciaJose, kMunozAna, kZubiaIker, kAlvarezLuis, kMunozCarlos};
      const auto expected = country.isEmpty() ? all : keep(all, spanish);
      QCOMPARE(visibleRecords(), expected);
      checkShowsFromTop(expected);
      QCOMPARE(engine::DBFILTERED(), !country.isEmpty());
    });
  }

  // A header click when the filter keeps nobody: the end of the table, an
  // empty list.
  void headerClickWithAnEmptyFilterEmptiesTheList() {
    HOJEARLISTA();
    whileActive([] {
      queueAnswer({true, "XYZ"});
      QUORVATJP();
      CLICAB("Elo");
      QVERIFY(engine::DBEOF());
      QCOMPARE(browse()->rowCount(), 0);
      QCOMPARE(listValue(), 0L);
    });
  }

  // The country answer is trimmed and upper-cased (a..z only) and matched
  // as the beginning of PAIS.
  void countryFilterKeepsTheCodesPlayers_data() {
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<std::vector<long>>("kept");  // in name order
    const std::vector<long> spanish = keep(kNameOrder, {kGarciaJose, kMunozAna, kZubiaIker, kAlvarezLuis, kMunozCarlos});
    // Only blanks are trimmed at the end: tabs and line breaks there stay.
    QTest::newRow("line break at the end") << true << QByteArray("  esp \t\r\n ") << std::vector<long>{};
    QTest::newRow("blanks around") << true << QByteArray(" \t esp  ") << spanish;
    QTest::newRow("one letter") << true << QByteArray("e")
                                << keep(kNameOrder, {kGarciaJose, kMunozAna, kZubiaIker, kAlvarezLuis,
                                                     kMunozCarlos, kSmithSons, kOrtegaPedro});
    QTest::newRow("longer than the field") << true << QByteArray("ESPA") << std::vector<long>{};
    QTest::newRow("accented letter stays") << true << QByteArray("\xE9sp") << std::vector<long>{};
    QTest::newRow("cancel keeps everyone") << false << QByteArray("FRA") << kNameOrder;
    QTest::newRow("empty answer keeps everyone") << true << QByteArray("") << kNameOrder;
  }
  void countryFilterKeepsTheCodesPlayers() {
    QFETCH(bool, ok);
    QFETCH(QByteArray, answer);
    QFETCH(std::vector<long>, kept);
    HOJEARLISTA();
    whileActive([=] {
      queueAnswer({ok, answer.toStdString()});
      QUORVATJP();
      QCOMPARE(shownBoxes().size(), size_t{1});
      const BoxRequest& box = shownBoxes()[0];
      QCOMPARE(static_cast<int>(box.kind), static_cast<int>(BoxKind::Input));
      QCOMPARE(box.text, std::string("C\xF3" "digo del pa\xEDs (tres letras)"));
      QCOMPARE(box.title, std::string("\xA1Introduzca...!"));
      QCOMPARE(box.defaultText, std::string("ESP"));
      QVERIFY(engine::DBFILTERED());
      QCOMPARE(order(), std::string("JUG"));
      QCOMPARE(visibleRecords(), kept);
    });
  }

  // Prompt, title and default answer pass through the catalogue.
  void inputBoxTextsAreLookedUp() {
    SETLANGUAGE("en_EN");
    HOJEARLISTA();
    whileActive([] {
      queueAnswer({true, "fra"});
      QUORVATJP();
      const BoxRequest& box = shownBoxes().at(0);
      QCOMPARE(box.text, std::string("Country code (three letters)"));
      QCOMPARE(box.title, std::string("Enter...!"));
      QCOMPARE(box.defaultText, std::string("FRA"));
      QCOMPARE(visibleRecords(), (std::vector<long>{kGarciaJuan}));
    });
  }

  // A new choice replaces the filter: Cancel after a country shows all, the
  // regional filter replaces a country, "all" clears it.
  void eachChoiceReplacesTheFilter() {
    HOJEARLISTA();
    whileActive([] {
      queueAnswer({true, "FRA"});
      QUORVATJP();
      QCOMPARE(visibleRecords(), (std::vector<long>{kGarciaJuan}));
      queueAnswer({false, ""});
      QUORVATJP();
      QCOMPARE(visibleRecords(), kNameOrder);

      QUORVATJQMW();
      // COM "EUS" or "NAV" exactly at the start; "eus" and the deleted one are out.
      QCOMPARE(visibleRecords(), (std::vector<long>{kGarciaJose, kMunozAna, kAlvarezLuis}));
      QCOMPARE(listRecords(), (std::vector<long>{kGarciaJose, kMunozAna, kAlvarezLuis}));

      QUORVATTODOS();
      QVERIFY(!engine::DBFILTERED());
      QCOMPARE(visibleRecords(), kNameOrder);
      const auto page = listRecords();
      QCOMPARE(page, head(kNameOrder, page.size()));
      QVERIFY(!page.empty());

      // With no filter in force "all" changes nothing but refreshes.
      const long selected = listValue();
      QUORVATTODOS();
      QCOMPARE(listRecords(), page);
      QCOMPARE(listValue(), selected);
    });
  }

  // A filter keeps the order in force; the list is refreshed from the
  // selected row, so a selected player that stays keeps his row.
  void filterKeepsTheOrder() {
    HOJEARLISTA();
    whileActive([] {
      CLICAB("Elo");
      QUORVATJQMW();
      QCOMPARE(order(), std::string("ELO"));
      QCOMPARE(visibleRecords(), (std::vector<long>{kGarciaJose, kMunozAna, kAlvarezLuis}));
      QCOMPARE(listRecords(), (std::vector<long>{kGarciaJose, kMunozAna, kAlvarezLuis}));
    });
  }

  // The regional and country conditions are evaluated by the engine on
  // listaelo whichever area is selected, and every procedure selects the
  // area that was selected before it again.
  void proceduresRestoreTheSelectedArea() {
    HOJEARLISTA();
    whileActive([this] {
      engine::DBUSEAREA(true, "DBFCDX", (m_folder.path() / "other" / "fidejl06").string(), "otra");
      const int other = engine::SELECT();
      QVERIFY(other != 0);
      CLICAB("NPar");
      QCOMPARE(engine::SELECT(), other);
      QCOMPARE(listValue(), long{kGarboGreta});
      QUORVATJQMW();
      QCOMPARE(engine::SELECT(), other);
      queueAnswer({true, "esp"});
      QUORVATJP();
      QCOMPARE(engine::SELECT(), other);
      QCOMPARE(visibleRecords(), keep(kGamesOrder, {kGarciaJose, kMunozAna, kZubiaIker, kAlvarezLuis, kMunozCarlos}));
      // The selected Garbo (SWE) on row 1 is rejected: the page starts at the
      // next Spanish player in games order and no row is selected.
      QCOMPARE(listRecords().at(0), long{kGarciaJose});
      QCOMPARE(listValue(), 0L);
      QUORVATTODOS();
      QCOMPARE(engine::SELECT(), other);
      QCOMPARE(visibleRecords(), kGamesOrder);
      engine::DBSELECTAREA("otra");
      engine::DBCLOSEAREA();
      engine::DBSELECTAREA("listaelo");
    });
  }
};

QTEST_MAIN(OrdersFiltersTest)
#include "orders_filters_test.moc"
