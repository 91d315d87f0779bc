// The main menu with its popups and items, and the status bar.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>

#include "toolkit/cp1252.h"
#include "toolkit/registry.h"

namespace quorvat::toolkit {
using namespace detail;

namespace {

// Lays out the status items by hand: the first spans what the others leave
// of the bar but never gets narrower than its width (it is cut off by the
// bar's edge instead); the others keep their widths at the right. The items
// are no part of the bar's layout, so they never hold the window wide.
class StatusLayout : public QObject {
 public:
  explicit StatusLayout(QStatusBar* bar) : QObject(bar), m_bar(bar) { bar->installEventFilter(this); }
  void add(QLabel* item, int width) {
    m_items.push_back({item, width});
    place();
  }
  void place() {
    const int h = m_bar->height();
    int right = m_bar->width();
    for (size_t i = m_items.size(); i-- > 1;) {
      right -= m_items[i].width;
      m_items[i].label->setGeometry(right, 0, m_items[i].width, h);
    }
    if (!m_items.empty()) m_items[0].label->setGeometry(0, 0, std::max(right, m_items[0].width), h);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_bar && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
    return QObject::eventFilter(watched, event);
  }

 private:
  struct Item {
    QLabel* label;
    int width;
  };
  QStatusBar* m_bar;
  std::vector<Item> m_items;
};

QStatusBar* g_bar = nullptr;
StatusLayout* g_statusLayout = nullptr;
QFont g_statusFont;
int g_statusItems = 0;

QMenu* currentPopup(WindowEntry& window) {
  if (window.popupStack.empty()) MSGTOOLKITERROR("Menu item defined outside a popup of " + window.name + ".");
  return window.popupStack.back();
}

// The key after "&" (a letter or a digit), or 0.
QChar accessKey(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return text[i + 1].isLetterOrNumber() ? text[i + 1] : QChar();
  }
  return {};
}

}  // namespace

void DEFINEMAINMENU() {
  WindowEntry& window = definingWindowEntry();
  QMenuBar* bar = window.window->menuBar();
  bar->setObjectName("MainMenu");
  bar->setNativeMenuBar(false);
  window.popupStack.clear();
  // F10 takes the keyboard to the menu bar as a lone Alt does: the arrow
  // keys then go from popup to popup, and a popup's letter opens it.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), window.window);
  QObject::connect(f10, &QShortcut::activated, bar, [bar] {
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != bar->window()) target = bar->window();
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &override);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
  });
}

void DEFINEPOPUP(std::string_view caption) {
  WindowEntry& window = definingWindowEntry();
  const QString text = fromCp1252(caption);
  QMenu* popup = window.popupStack.empty() ? window.window->menuBar()->addMenu(text)
                                           : window.popupStack.back()->addMenu(text);
  popup->setObjectName(QString(text).remove('&'));
  window.popupStack.push_back(popup);
}

void MENUITEM(std::string_view caption, Handler action, std::string_view name) {
  WindowEntry& window = definingWindowEntry();
  QMenu* popup = currentPopup(window);
  QAction* item = popup->addAction(fromCp1252(caption));
  if (action) {
    QObject::connect(item, &QAction::triggered, item, [action](bool) { runGuarded(action); });
  }
  if (!name.empty()) {
    ControlEntry& entry = addControl(name, ControlKind::MenuItem, nullptr);
    item->setObjectName(fromCp1252(name));
    entry.action = item;
  }
}

void ENDPOPUP() {
  WindowEntry& window = definingWindowEntry();
  if (!window.popupStack.empty()) window.popupStack.pop_back();
}

void ENDMENU() { definingWindowEntry().popupStack.clear(); }

void DEFINESTATUSBAR(const Font& font) {
  WindowEntry& window = definingWindowEntry();
  g_bar = window.window->statusBar();
  g_bar->setObjectName("StatusBar");
  g_bar->setSizeGripEnabled(window.sizable);
  g_statusFont = resolveFont(font);
  g_bar->setFont(g_statusFont);
  g_bar->setMinimumHeight(QFontMetrics(g_statusFont).height() + 8);
  g_statusLayout = new StatusLayout(g_bar);
  g_statusItems = 0;
}

void STATUSITEM(std::string_view text, int width, Handler action) {
  WindowEntry& window = definingWindowEntry();
  if (!g_bar || g_bar->window() != window.window)
    MSGTOOLKITERROR("Status item defined outside a status bar of " + window.name + ".");
  const QString caption = fromCp1252(text);
  auto* item = new QLabel(caption, g_bar);
  item->setObjectName("StatusItem_" + QString::number(++g_statusItems));
  item->setTextFormat(Qt::PlainText);
  item->setFont(g_statusFont);
  item->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  item->setIndent(2);
  g_statusLayout->add(item, width);
  item->show();
  // "&" and a letter or digit binds Alt with that key to the item's action.
  if (const QChar key = accessKey(caption); !key.isNull() && action) {
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+") + key), window.window);
    QObject::connect(shortcut, &QShortcut::activated, shortcut, [action] { runGuarded(action); });
  }
}

void ENDSTATUSBAR() {
  g_bar = nullptr;
  g_statusLayout = nullptr;
}

}  // namespace quorvat::toolkit
