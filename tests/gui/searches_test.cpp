// The two name searches on the real main list window over a small players
// table: the beginning of a name as it is typed, and any part of a name on
// the search button, its questions answered through the box queue.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <cctype>
#include <filesystem>

#include "main_window_fixture.h"
#include "test_catalogue.h"

using namespace quorvat;
using namespace quorvat::testing;
using namespace quorvat::toolkit;

Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

std::string order() {
  std::string tag = engine::ORDSETFOCUS();
  for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tag;
}

void filterCountry(const std::string& code) {
  queueAnswer({true, code});
  QUORVATJP();
  clearShownBoxes();
}

}  // namespace

class SearchesTest : public QObject {
  Q_OBJECT

  TempFolder m_folder;
  std::filesystem::path m_startFolder;

 private slots:
  void initTestCase() {
    m_startFolder = std::filesystem::current_path();
    writePlayersTable(m_folder.path(), samplePlayers());
    writeCatalogue(m_folder.path(), "en_EN",
                   {{"\xBF", "Is it "}, {"Es este?", "Is this the one?"}, {"Texto no encontrado", "Text not found"}});
    std::filesystem::current_path(m_folder.path());
    startProgram();
  }
  void init() { beginCase(m_folder.path()); }
  void cleanup() { endCase(); }
  void cleanupTestCase() { std::filesystem::current_path(m_startFolder); }

  // Each change of the box moves the list, in name order, to the first name
  // that begins with the text or follows it; past the last name the list is
  // empty.
  void beginningOfNameLandsOnTheNameOrTheNext_data() {
    QTest::addColumn<QString>("orderBefore");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<long>("selected");  // 0: empty list
    QTest::newRow("from rating order") << "Elo" << "" << QByteArray("gar") << long{kGarboGreta};
    QTest::newRow("blanks around") << "NPar" << "" << QByteArray("  garcia, ju  ") << long{kGarciaJuan};
    QTest::newRow("ñ typed matches ñ stored") << "Jug" << "" << QByteArray("mu\xF1") << long{kMunozAna};
    QTest::newRow("Ñ typed matches Ñ stored") << "Jug" << "" << QByteArray("MU\xD1") << long{kMunozCarlos};
    QTest::newRow("next name") << "Jug" << "" << QByteArray("h") << long{kMunozCarlos};
    QTest::newRow("after Z come accents") << "Jug" << "" << QByteArray("zubia, ikerx") << long{kAlvarezLuis};
    QTest::newRow("past the last name") << "Elo" << "" << QByteArray("\xFF") << 0L;
    QTest::newRow("one country") << "Elo" << "ESP" << QByteArray("gar") << long{kGarciaJose};
    QTest::newRow("one country, next name") << "Jug" << "ESP" << QByteArray("h") << long{kMunozCarlos};
    QTest::newRow("deleted never shown") << "Jug" << "" << QByteArray("deleted") << long{kGarboGreta};
  }
  void beginningOfNameLandsOnTheNameOrTheNext() {
    QFETCH(QString, orderBefore);
    QFETCH(QString, country);
    QFETCH(QByteArray, typed);
    QFETCH(long, selected);
    HOJEARLISTA();
    whileActive([=] {
      if (!country.isEmpty()) filterCountry(country.toStdString());
      engine::ORDSETFOCUS(orderBefore.toStdString());
      setText("txtBuscar", typed.toStdString());
      QCOMPARE(order(), std::string("JUG"));
      QCOMPARE(listValue(), selected);
      if (selected == 0) {
        QCOMPARE(browse()->rowCount(), 0);
        QVERIFY(engine::DBEOF());
      } else {
        QCOMPARE(long{engine::RECNO()}, selected);
        QVERIFY(listRecords().size() > 1);
      }
      QVERIFY(shownBoxes().empty());
    });
  }

  // Typing, deleting and clearing, key by key in the box.
  void typingMovesTheListKeyByKey() {
    HOJEARLISTA();
    whileActive([] {
      auto* box = control<QLineEdit>("txtBuscar");
      box->setFocus();
      const std::pair<const char*, long> steps[] = {
          {"g", kGarboGreta}, {"a", kGarboGreta}, {"r", kGarboGreta}, {"c", kGarciaJose}, {"ia, ju", kGarciaJuan}};
      for (const auto& [keys, record] : steps) {
        QTest::keyClicks(box, QString::fromLatin1(keys));
        QCOMPARE(listValue(), record);
      }
      for (int i = 0; i < 3; ++i) QTest::keyClick(box, Qt::Key_Backspace);  // "garcia,"
      QCOMPARE(listValue(), long{kGarciaJose});
      // A text after every name empties the list; deleting brings it back.
      QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(box, QString::fromLatin1("\xFFz"));
      QCOMPARE(box->text(), QString::fromLatin1("\xFFz"));
      QCOMPARE(browse()->rowCount(), 0);
      QCOMPARE(listValue(), 0L);
      QTest::keyClick(box, Qt::Key_Backspace);
      QCOMPARE(browse()->rowCount(), 0);
      QTest::keyClick(box, Qt::Key_Backspace);
      QVERIFY(box->text().isEmpty());
      QCOMPARE(listValue(), long{kOrtegaPedro});  // the first name: stored with leading blanks
    });
  }

  // The search button: hits offered in the order in force, the name as
  // stored with the blanks at both ends removed, until one is accepted.
  void anyPartSearchOffersEachHit_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("answers");  // Y or N per question
    QTest::addColumn<std::vector<std::string>>("names");
    QTest::addColumn<long>("accepted");  // 0: none
    using Names = std::vector<std::string>;
    QTest::newRow("every hit declined") << "Jug" << "" << QByteArray("garcia") << QByteArray("NN")
                                        << Names{"Garcia, Jose", "Garcia, Juan"} << 0L;
    QTest::newRow("rating order") << "Elo" << "" << QByteArray("a") << QByteArray("Y") << Names{"Big, Rating"}
                                  << long{kBigRating};
    QTest::newRow("games order, second hit") << "NPar" << "" << QByteArray("gar") << QByteArray("NY")
                                             << Names{"Garbo, Greta", "Garcia, Juan"} << long{kGarciaJuan};
    QTest::newRow("blanks inside count") << "Jug" << "" << QByteArray("cia,j") << QByteArray("") << Names{} << 0L;
    QTest::newRow("trimmed box and stored name") << "Jug" << "" << QByteArray(" \tortega  ") << QByteArray("Y")
                                                 << Names{"Ortega, Pedro"} << long{kOrtegaPedro};
    QTest::newRow("ampersand") << "Jug" << "" << QByteArray("&") << QByteArray("Y") << Names{"Smith & Sons, Tom"}
                               << long{kSmithSons};
    QTest::newRow("ñ finds ñ only") << "Jug" << "" << QByteArray("mu\xF1") << QByteArray("N")
                                    << Names{"Mu\xF1oz, Ana"} << 0L;
    QTest::newRow("Ñ finds Ñ only") << "Jug" << "" << QByteArray("MU\xD1") << QByteArray("N")
                                    << Names{"MU\xD1OZ, CARLOS"} << 0L;
    QTest::newRow("lower-case accent misses") << "Jug" << "" << QByteArray("\xE1lvarez") << QByteArray("")
                                              << Names{} << 0L;
    QTest::newRow("accent as stored") << "Jug" << "" << QByteArray("\xC1lvarez") << QByteArray("Y")
                                      << Names{"\xC1lvarez, Luis"} << long{kAlvarezLuis};
    QTest::newRow("deleted never offered") << "Jug" << "" << QByteArray("deleted") << QByteArray("") << Names{}
                                           << 0L;
    QTest::newRow("filter honoured") << "Jug" << "ESP" << QByteArray("garcia") << QByteArray("N")
                                     << Names{"Garcia, Jose"} << 0L;
    QTest::newRow("empty box") << "Jug" << "" << QByteArray("   ") << QByteArray("") << Names{} << 0L;
  }
  void anyPartSearchOffersEachHit() {
    QFETCH(QString, tag);
    QFETCH(QString, country);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, answers);
    QFETCH(std::vector<std::string>, names);
    QFETCH(long, accepted);
    HOJEARLISTA();
    whileActive([=] {
      if (!country.isEmpty()) filterCountry(country.toStdString());
      CLICAB(tag.toStdString());
      const auto pageBefore = listRecords();
      const long valueBefore = listValue();
      const std::string orderBefore = order();
      for (char a : answers) queueAnswer({a == 'Y', ""});
      if (!accepted) queueAnswer({});  // the closing message
      setText("txtBuscarTexto", text.toStdString());
      QTest::mouseClick(control<QPushButton>("btnBuscarTexto"), Qt::LeftButton);

      const auto& boxes = shownBoxes();
      QCOMPARE(boxes.size(), names.size() + (accepted ? 0 : 1));
      for (size_t i = 0; i < names.size(); ++i) {
        QCOMPARE(static_cast<int>(boxes[i].kind), static_cast<int>(BoxKind::YesNo));
        QCOMPARE(boxes[i].text, "\xBF" + names[i] + "?");
        QCOMPARE(boxes[i].title, std::string("Es este?"));
      }
      QCOMPARE(order(), orderBefore);
      QCOMPARE(engine::DBFILTERED(), !country.isEmpty());
      if (accepted) {
        QCOMPARE(listValue(), accepted);
        QCOMPARE(long{engine::RECNO()}, accepted);
        QVERIFY(listRecords().size() > 0);
      } else {
        QCOMPARE(static_cast<int>(boxes.back().kind), static_cast<int>(BoxKind::Info));
        QCOMPARE(boxes.back().text, std::string("Texto no encontrado"));
        QCOMPARE(boxes.back().title, std::string("Information"));
        // The list stays as it was; the table stands at its end.
        QCOMPARE(listRecords(), pageBefore);
        QCOMPARE(listValue(), valueBefore);
        QVERIFY(engine::DBEOF());
      }
    });
  }

  // Each press starts again at the top of the order; the question's parts
  // and the message are looked up, the closing "?" is not.
  void eachPressStartsAtTheTop() {
    SETLANGUAGE("en_EN");
    HOJEARLISTA();
    whileActive([] {
      setText("txtBuscarTexto", "garcia");
      queueAnswer({false, ""});
      queueAnswer({true, ""});
      BUSCARTEXTO();
      QCOMPARE(listValue(), long{kGarciaJuan});
      clearShownBoxes();
      queueAnswer({true, ""});
      BUSCARTEXTO();
      QCOMPARE(shownBoxes().size(), size_t{1});
      QCOMPARE(shownBoxes()[0].text, std::string("Is it Garcia, Jose?"));
      QCOMPARE(shownBoxes()[0].title, std::string("Is this the one?"));
      QCOMPARE(listValue(), long{kGarciaJose});

      clearShownBoxes();
      setText("txtBuscarTexto", "nobody");
      queueAnswer({});
      BUSCARTEXTO();
      QCOMPARE(shownBoxes().size(), size_t{1});
      QCOMPARE(shownBoxes()[0].text, std::string("Text not found"));
      QCOMPARE(shownBoxes()[0].title, std::string("Information"));
    });
  }

  // A fault inside a search goes to the error handler with the procedure on
  // the list of callers. Last, because the handler releases every window.
  void errorNamesTheProcedure() {
    HOJEARLISTA();
    whileActive([] {
      engine::DBSELECTAREA("listaelo");
      engine::DBCLOSEAREA();
      queueAnswer({});  // the stop box
      // The box's change event runs BUSCAR through the toolkit's guard.
      setText("txtBuscar", "gar");
      QCOMPARE(exitCount(), 1);
      QCOMPARE(shownBoxes().size(), size_t{1});
      QCOMPARE(static_cast<int>(shownBoxes()[0].kind), static_cast<int>(BoxKind::Stop));
      QCOMPARE(shownBoxes()[0].title, std::string("Program Error"));
      QVERIFY2(shownBoxes()[0].text.find("Called from BUSCAR(") != std::string::npos,
               shownBoxes()[0].text.c_str());
      QVERIFY(!ISWINDOWDEFINED("Form_1"));
      exitCount() = 0;
    });
  }
};

QTEST_MAIN(SearchesTest)
#include "searches_test.moc"
