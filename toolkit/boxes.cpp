/*
 * Routes every message and input box through showBox. showBox records the request in a list that
 * tests can read back. It then answers the box from a queue of prepared answers when one is
 * waiting, else with a fixed answer when no QApplication exists, else by showing a modal Qt
 * dialog. Except for stop boxes, showBox first has the mapped tables checked. MSGINFO, MSGYESNO,
 * MSGSTOP and INPUTBOX only wrap showBox, and texts pass through CP1252 conversion on the way to
 * and from Qt.
 */
#include <QApplication>
#include <QMessageBox>

#include <deque>

#include "platform/mapped_file.h"
#include "toolkit/box_seam.h"
#include "toolkit/cp1252.h"
#include "toolkit/input_box.h"
#include "toolkit/registry.h"

namespace quorvat::toolkit {
namespace {

// A function-local static, created on first use and shared by every caller; it is only emptied by
// clearAnswers, as the shown list is only emptied by clearShownBoxes.
std::deque<BoxAnswer>& answers() {
  static std::deque<BoxAnswer> queue;
  return queue;
}

std::vector<BoxRequest>& shown() {
  static std::vector<BoxRequest> list;
  return list;
}

// CP1252 with CR LF line ends, as the program writes box texts.
QString boxText(std::string_view text) {
  QString s = fromCp1252(text);
  s.replace("\r\n", "\n");
  return s;
}

// The owner of a box: the active window, else the innermost activated one.
QWidget* boxOwner() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  auto& all = detail::windows();
  // Searched from the end, so the last activated window that still exists and is visible wins;
  // with none, the box gets no owner.
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((*it)->activated && (*it)->window && (*it)->window->isVisible()) return (*it)->window;
  return nullptr;
}

BoxAnswer showMessageBox(const BoxRequest& request) {
  QMessageBox box(boxOwner());
  box.setObjectName("MessageBox");
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowTitle(boxText(request.title));
  box.setText(boxText(request.text));
  box.setTextFormat(Qt::PlainText);
  switch (request.kind) {
    case BoxKind::YesNo:
      box.setIcon(QMessageBox::Question);
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      break;
    case BoxKind::Stop:
      box.setIcon(QMessageBox::Critical);
      box.setStandardButtons(QMessageBox::Ok);
      break;
    default:
      box.setIcon(QMessageBox::Information);
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  const int result = box.exec();
  // Only Yes or Ok count as yes; any other result of exec gives false.
  return BoxAnswer{result == QMessageBox::Yes || result == QMessageBox::Ok, {}};
}

BoxAnswer showInputBox(const BoxRequest& request) {
  detail::InputBox box(boxText(request.text), boxText(request.title), fromCp1252(request.defaultText),
                       boxOwner());
  box.setWindowModality(Qt::ApplicationModal);
  const bool ok = box.exec() == QDialog::Accepted;
  return BoxAnswer{ok, ok ? toCp1252(box.answer()) : std::string()};
}

}  // namespace

void queueAnswer(BoxAnswer answer) { answers().push_back(std::move(answer)); }
void clearAnswers() { answers().clear(); }
std::size_t queuedAnswers() { return answers().size(); }
const std::vector<BoxRequest>& shownBoxes() { return shown(); }
void clearShownBoxes() { shown().clear(); }

BoxAnswer showBox(const BoxRequest& request) {
  // A box may show what was read from a table (a name found, a count): not
  // when another program has cut the file under it, which the error handler
  // then reports. Its own stop box comes after the tables are closed.
  if (request.kind != BoxKind::Stop) platform::checkMappedFiles();
  // Recorded before answering, so queued and real boxes alike appear in shownBoxes, in the order
  // asked.
  shown().push_back(request);
  if (!answers().empty()) {
    BoxAnswer answer = std::move(answers().front());
    answers().pop_front();
    // A declined queued input answer loses its text, as a cancelled real input box returns none.
    if (request.kind == BoxKind::Input && !answer.yes) answer.text.clear();
    return answer;
  }
  // Without a QApplication nothing can be shown: yes-no boxes answer No, all others answer yes
  // with no text.
  if (!qApp) return BoxAnswer{request.kind != BoxKind::YesNo, {}};
  return request.kind == BoxKind::Input ? showInputBox(request) : showMessageBox(request);
}

void MSGINFO(std::string_view text, std::string_view title) {
  showBox({BoxKind::Info, std::string(text), std::string(title), {}});
}

bool MSGYESNO(std::string_view text, std::string_view title) {
  return showBox({BoxKind::YesNo, std::string(text), std::string(title), {}}).yes;
}

void MSGSTOP(std::string_view text, std::string_view title) {
  showBox({BoxKind::Stop, std::string(text), std::string(title), {}});
}

std::string INPUTBOX(std::string_view prompt, std::string_view title, std::string_view defaultText) {
  BoxAnswer answer =
      showBox({BoxKind::Input, std::string(prompt), std::string(title), std::string(defaultText)});
  return answer.yes ? answer.text : std::string();
}

}  // namespace quorvat::toolkit
