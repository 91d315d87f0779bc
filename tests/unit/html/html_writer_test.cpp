/*
 * Checks the HTML page writer, whose calls take a PageHandle that the socketpair test fills with a
 * plain descriptor. HTML_INI1 and HTML_INI create or empty a page and write its head, with an
 * inline style or a stylesheet link. HTML_FILE opens an existing page or creates a missing one
 * with the link head and a rule. HTML_NEW only opens an existing page to append to it. The text
 * writers trim trailing blanks and add their own endings, HTML_END writes the closing tags and
 * closes the handle, and a failed open returns kNoPage, which every other call accepts as a no-op.
 */
#include "logic/html/html_writer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace quorvat::html {
namespace {

using testing::readFile;
using testing::writeFile;

// These are the exact bytes the head must carry. Their sizes are asserted in the first test, so an
// edit to a constant itself is caught.
const std::string kStyle =
    "<style> body{ font-family: sans-serif;background-color: #ffffff;font-size: 75%;color: #000000;}"
    "h1{font-family: sans-serif;font-size: 150%;color: #0000cc;font-weight: bold;background-color: #f0f0f0;}"
    "h2{font-family: sans-serif;font-size: 100%;color: #0000cc;font-weight: bold;background-color: #f0f0f0;}"
    "</style>";
const std::string kLink = "<link rel=\"stylesheet\" href=\"wendrapo.css\" type=\"text/css\">";

// Builds the expected start of a page: the title appears twice, in TITLE and H1, the subheading
// goes in H2, and CR LF follows BODY and BR.
std::string head(const std::string& title, const std::string& style, const std::string& subheading) {
  return "<HTML><HEAD><TITLE>" + title + "</TITLE>" + style + "</HEAD><BODY>\r\n" + "<H1 Align=Center>" + title +
         "</H1>" + "<H2 Align=Center>" + subheading + "</H2><BR>\r\n";
}

class HtmlWriter : public ::testing::Test {
 protected:
  std::string contents(const std::string& name) { return readFile(m_folder.path() / name); }
  // The temporary folder serves as the working folder, so the bare page names used in the tests
  // land in it.
  testing::TempFolder m_folder{testing::TempFolder::AsWorkingFolder};
};

TEST_F(HtmlWriter, HeadThenEndGiveTheWholePage) {
  ASSERT_EQ(kStyle.size(), 309u);
  ASSERT_EQ(kLink.size(), 59u);
  const PageHandle page = HTML_INI1("EloFIDE.htm", "Lista Elo RORO Darur 2006", "Lista de jugadores");
  ASSERT_NE(page, kNoPage);
  EXPECT_TRUE(HTML_END(page));
  EXPECT_EQ(contents("EloFIDE.htm"),
            "<HTML><HEAD><TITLE>Lista Elo RORO Darur 2006</TITLE>" + kStyle +
                "</HEAD><BODY>\r\n<H1 Align=Center>Lista Elo RORO Darur 2006</H1>"
                "<H2 Align=Center>Lista de jugadores</H2><BR>\r\n</BODY></HTML>");
}

TEST_F(HtmlWriter, HeadKeepsTitlesAsGiven) {
  struct Case { const char* title; const char* subheading; };
  // Titles keep blanks, bytes above 0x7F, markup and tabs as given, with no trimming or escaping.
  const Case cases[] = {{"", ""}, {"T\xEDtulo  ", " sub "}, {"a<b>&c", "\t"}};
  for (const auto& c : cases) {
    for (bool link : {false, true}) {
      const PageHandle page = link ? HTML_INI("p.htm", c.title, c.subheading) : HTML_INI1("p.htm", c.title, c.subheading);
      HTML_END(page);
      EXPECT_EQ(contents("p.htm"), head(c.title, link ? kLink : kStyle, c.subheading) + "</BODY></HTML>")
          << c.title << (link ? " (link)" : " (style)");
    }
  }
}

TEST_F(HtmlWriter, CreatingEmptiesAnExistingPage) {
  // The old 5000 bytes must be gone completely, so creating a page truncates it rather than
  // writing over its start.
  writeFile(m_folder.path() / "EloFIDE.htm", std::string(5000, 'x'));
  HTML_END(HTML_INI1("EloFIDE.htm", "T", "S"));
  EXPECT_EQ(contents("EloFIDE.htm"), head("T", kStyle, "S") + "</BODY></HTML>");
}

TEST_F(HtmlWriter, WritersTrimTrailingBlanksOnlyAndAddTheirEndings) {
  using Writer = std::function<bool(PageHandle, std::string_view)>;
  struct Case { const char* what; Writer write; std::string text; std::string written; };
  const Writer text = HTML_TEXT, line = HTML_LINETEXT, lineK = HTML_LINETEXTK;
  // Only blanks at the end are trimmed; leading blanks and a tab stay. HTML_LINETEXT adds
  // "<BR>\r\n" even after a CR LF, and HTML_LINETEXTK adds only "\r\n".
  const Case cases[] = {
      {"text", text, "<TD>Juan</TD>\r\n", "<TD>Juan</TD>\r\n"},
      {"text, empty", text, "", ""},
      {"text, blanks only", text, "    ", ""},
      {"text, blanks on both sides", text, "  word  ", "  word"},
      {"text, a tab before the blanks stays", text, "a\t  ", "a\t"},
      {"line text", line, "Error: x  ", "Error: x<BR>\r\n"},
      {"line text ending in CR LF", line, "Called from BUSCAR(12)\r\n", "Called from BUSCAR(12)\r\n<BR>\r\n"},
      {"line text ending in a tab", line, "x\t", "x\t<BR>\r\n"},
      {"line text, empty", line, "", "<BR>\r\n"},
      {"line text K", lineK, "abc   ", "abc\r\n"},
      {"line text K, blanks only", lineK, "  ", "\r\n"},
      {"bytes above 0x7F unchanged", text, "Mu\xF1oz \xBF", "Mu\xF1oz \xBF"},
  };
  for (const auto& c : cases) {
    const PageHandle page = HTML_INI1("p.htm", "", "");
    ASSERT_NE(page, kNoPage);
    EXPECT_TRUE(c.write(page, c.text)) << c.what;
    HTML_END(page);
    EXPECT_EQ(contents("p.htm"), head("", kStyle, "") + c.written + "</BODY></HTML>") << c.what;
  }
}

TEST_F(HtmlWriter, EveryCallReachesTheFileBeforeItReturns) {
  const PageHandle page = HTML_INI1("log.htm", "", "");
  HTML_LINETEXT(page, "Date: 01-07-2006  Time: 10:00:00");
  HTML_LINE(page);
  // The page is not ended, yet another reader sees everything.
  EXPECT_EQ(contents("log.htm"), head("", kStyle, "") + "Date: 01-07-2006  Time: 10:00:00<BR>\r\n<HR>\r\n");
  HTML_END(page);
}

// A packet socket keeps the boundary of every write, so it shows how each
// call hands its bytes over.
TEST_F(HtmlWriter, EachCallIsOneWholeWrite) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
  const PageHandle page = ends[0];
  HTML_TEXT(page, "<TR><TD>1</TD>  ");
  // After trimming, this text is empty, so no packet is sent for it.
  HTML_TEXT(page, "   ");  // nothing to write
  HTML_LINETEXT(page, "Called from MAIN(3)\r\n");
  HTML_LINETEXTK(page, "k ");
  HTML_LINE(page);
  HTML_END(page);  // writes, then closes this end
  std::vector<std::string> writes;
  char buffer[256];
  ssize_t got;
  while ((got = ::recv(ends[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0) writes.emplace_back(buffer, got);
  EXPECT_EQ(got, 0) << "the page was not closed";
  ::close(ends[1]);
  // Each packet is the trimmed text together with its ending, sent in a single write.
  const std::vector<std::string> expected = {"<TR><TD>1</TD>", "Called from MAIN(3)\r\n<BR>\r\n", "k\r\n", "<HR>\r\n",
                                             "</BODY></HTML>"};
  EXPECT_EQ(writes, expected);
}

TEST_F(HtmlWriter, NoPageMakesEveryCallANoOp) {
  // A page in a missing folder is refused, and the folder is not created.
  EXPECT_EQ(HTML_INI1("missing\\EloFIDE.htm", "T", "S"), kNoPage);
  EXPECT_EQ(HTML_INI("missing\\EloFIDE.htm", "T", "S"), kNoPage);
  EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "missing"));
  // A folder that has a page's name is refused by all three kinds of open.
  std::filesystem::create_directory(m_folder.path() / "folder.htm");
  EXPECT_EQ(HTML_INI1("folder.htm", "T", "S"), kNoPage);
  EXPECT_EQ(HTML_NEW("folder.htm"), kNoPage);
  EXPECT_EQ(HTML_FILE("folder.htm", "T"), kNoPage);
  // The view holds 10 bytes with a zero in the middle. Opening refuses the name rather than
  // creating page.htm.
  const std::string_view cutName("page.htm\0x", 10);  // a zero byte would cut the name short
  EXPECT_EQ(HTML_INI1(cutName, "T", "S"), kNoPage);
  EXPECT_EQ(HTML_FILE(cutName, "T"), kNoPage);
  EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "page.htm"));

  // On kNoPage the writers do nothing and still return true.
  EXPECT_TRUE(HTML_TEXT(kNoPage, "x"));
  EXPECT_TRUE(HTML_LINETEXT(kNoPage, "x"));
  EXPECT_TRUE(HTML_LINETEXTK(kNoPage, "x"));
  EXPECT_TRUE(HTML_LINE(kNoPage));
  EXPECT_TRUE(HTML_END(kNoPage));
  EXPECT_TRUE(std::filesystem::is_empty(m_folder.path() / "folder.htm"));
}

TEST_F(HtmlWriter, CreatedPageIsHeldWithoutSharing) {
  const PageHandle page = HTML_INI1("EloFIDE.htm", "First", "");
  ASSERT_NE(page, kNoPage);
  // While the creating open holds the page, every other open of it is refused. After HTML_END,
  // HTML_NEW opens it again.
  EXPECT_EQ(HTML_INI1("EloFIDE.htm", "Second", ""), kNoPage);
  EXPECT_EQ(HTML_NEW("EloFIDE.htm"), kNoPage);
  EXPECT_EQ(HTML_FILE("EloFIDE.htm", "Third"), kNoPage);
  HTML_END(page);
  // The refused opens neither emptied nor wrote the page.
  EXPECT_EQ(contents("EloFIDE.htm"), head("First", kStyle, "") + "</BODY></HTML>");
  const PageHandle again = HTML_NEW("EloFIDE.htm");
  EXPECT_NE(again, kNoPage);
  HTML_END(again);
}

TEST_F(HtmlWriter, CreatingFailsWhileAnotherOpenHoldsThePage) {
  writeFile(m_folder.path() / "EloFIDE.htm", "kept");
  const int other = ::open("EloFIDE.htm", O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // A shared flock held through another descriptor makes creating fail, and the page is not
  // emptied.
  ASSERT_EQ(::flock(other, LOCK_SH), 0);
  EXPECT_EQ(HTML_INI1("EloFIDE.htm", "T", "S"), kNoPage);
  EXPECT_EQ(contents("EloFIDE.htm"), "kept");
  // Shared opens go together with a shared holder.
  const PageHandle page = HTML_NEW("EloFIDE.htm");
  EXPECT_NE(page, kNoPage);
  HTML_END(page);
  ::close(other);
}

TEST_F(HtmlWriter, OpeningAnExistingPageAppendsAfterItsLastByte) {
  const std::string before = "<HTML><BODY>old</BODY></HTML>";
  // HTML_FILE ignores its title when the page already exists. Both paths are checked.
  for (bool viaFile : {true, false}) {
    writeFile(m_folder.path() / "ErrorLog.htm", before);
    const PageHandle page = viaFile ? HTML_FILE("ErrorLog.htm", "Ignored") : HTML_NEW("ErrorLog.htm");
    ASSERT_NE(page, kNoPage);
    EXPECT_EQ(contents("ErrorLog.htm"), before);  // opening writes nothing
    // A second, shared open of the same page works meanwhile.
    const PageHandle second = HTML_NEW("ErrorLog.htm");
    EXPECT_NE(second, kNoPage);
    HTML_TEXT(page, "new");
    HTML_TEXT(second, "+");
    HTML_TEXT(page, "!");
    HTML_END(second);
    HTML_END(page);
    // Writes through the two handles land in call order at the end of the file, and each HTML_END
    // appends its own closing tags, so two closings follow.
    EXPECT_EQ(contents("ErrorLog.htm"), before + "new+!</BODY></HTML></BODY></HTML>") << viaFile;
  }
}

TEST_F(HtmlWriter, FileCreatesAMissingPageWithLinkAndRule) {
  const PageHandle page = HTML_FILE("ErrorLog.htm", "Errores");
  ASSERT_NE(page, kNoPage);
  HTML_LINETEXT(page, "Error: x");
  HTML_END(page);
  EXPECT_EQ(contents("ErrorLog.htm"), head("Errores", kLink, "") + "<HR>\r\nError: x<BR>\r\n</BODY></HTML>");
}

TEST_F(HtmlWriter, NewNeverCreatesAPage) {
  EXPECT_EQ(HTML_NEW("ErrorLog.htm"), kNoPage);
  EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "ErrorLog.htm"));
}

TEST_F(HtmlWriter, PagePathIsTakenBelowTheWorkingFolder) {
  // The backslash in the name acts as a folder separator.
  const PageHandle created = HTML_FILE("logs\\ErrorLog.htm", "T");
  EXPECT_EQ(created, kNoPage);  // the folder is missing
  std::filesystem::create_directory(m_folder.path() / "logs");
  HTML_END(HTML_FILE("logs\\ErrorLog.htm", "T"));
  EXPECT_EQ(contents("logs/ErrorLog.htm"), head("T", kLink, "") + "<HR>\r\n</BODY></HTML>");

  // With the root as working folder the page is looked for at the root.
  const std::string below = (m_folder.path() / "logs").string().substr(1);
  std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path("/");
  const PageHandle page = HTML_NEW(below + "\\ErrorLog.htm");
  std::filesystem::current_path(back);
  ASSERT_NE(page, kNoPage);
  HTML_TEXT(page, "x");
  HTML_END(page);
  EXPECT_EQ(contents("logs/ErrorLog.htm"), head("T", kLink, "") + "<HR>\r\n</BODY></HTML>x</BODY></HTML>");
}

}  // namespace
}  // namespace quorvat::html
