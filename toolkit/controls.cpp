// The plain controls: labels, radio groups, push and picture buttons, text
// boxes, hyperlink labels and frames.
#include <QAbstractButton>
#include <QBitmap>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcutEvent>

#include "toolkit/cp1252.h"
#include "toolkit/registry.h"
#include "toolkit/window_ops.h"

namespace quorvat::toolkit {
using namespace detail;

namespace {

// A label that opens its address when clicked.
class LinkLabel : public QLabel {
 public:
  LinkLabel(const QString& text, std::string address, QWidget* parent)
      : QLabel(text, parent), m_address(std::move(address)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    const std::string address = m_address;
    runGuarded([address] {
      EXECUTE(GETACTIVEWINDOW(), "open", "rundll32.exe", "url.dll,FileProtocolHandler " + address,
              "", 1);
    });
  }

 private:
  std::string m_address;
};

void setToolTip(QWidget* w, const std::string& tip) {
  if (!tip.empty()) w->setToolTip(fromCp1252(tip));
}

}  // namespace

// Labels never take the focus, so linkAccessKeys skips them when it looks for the tab stop that
// follows a label.
void DEFINELABEL(const LabelDef& def) {
  WindowEntry& window = definingWindowEntry();
  auto* label = new QLabel(fromCp1252(def.text), window.client);
  addControl(def.name, ControlKind::Label, label);
  label->setTextFormat(Qt::PlainText);
  label->setFont(resolveFont(def.font));
  // When both flags are set, right alignment wins over centring.
  Qt::Alignment align = def.rightAlign ? Qt::AlignRight : def.centerAlign ? Qt::AlignHCenter : Qt::AlignLeft;
  label->setAlignment(align | Qt::AlignTop);
  label->setWordWrap(true);
  if (def.border) label->setFrameStyle(QFrame::Box | QFrame::Plain);
  label->setFocusPolicy(Qt::NoFocus);
  label->setGeometry(def.x, def.y, def.width, def.height);
  label->show();
}

void DEFINERADIOGROUP(const RadioGroupDef& def) {
  WindowEntry& window = definingWindowEntry();
  // The group is registered with no widget; once the options exist, its widget becomes the first
  // option, so a group with no options keeps a null widget.
  ControlEntry& entry = addControl(def.name, ControlKind::RadioGroup, nullptr);
  auto* group = new QButtonGroup(window.client);
  group->setExclusive(true);
  entry.group = group;
  const QFont font = resolveFont(def.font);
  for (size_t i = 0; i < def.options.size(); ++i) {
    auto* option = new QRadioButton(fromCp1252(def.options[i]), window.client);
    // Each option is named after the group and its 1-based place, e.g. group "Size" gives
    // "Size_1", "Size_2".
    option->setObjectName(fromCp1252(def.name) + "_" + QString::number(i + 1));
    option->setFont(font);
    // Options stack downwards by `spacing`, e.g. y 40 and spacing 20 put the third option (i = 2)
    // at 80.
    option->setGeometry(def.x, def.y + static_cast<int>(i) * def.spacing, def.width, def.optionHeight);
    setToolTip(option, def.tooltip);
    // The first option starts the group and is its only tab stop.
    option->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
    // Button ids are 1-based, the same numbering as `def.value`.
    group->addButton(option, static_cast<int>(i) + 1);
    entry.options.push_back(option);
    option->show();
  }
  if (!entry.options.empty()) {
    entry.widget = entry.options.front().data();
  }
  // A value of 0 or past the last option leaves no option checked; with three options, value 3
  // checks options[2].
  if (def.value >= 1 && def.value <= static_cast<int>(entry.options.size()))
    entry.options[static_cast<size_t>(def.value - 1)]->setChecked(true);
  entry.onChange = def.onChange;
  if (def.onChange) {
    Handler change = def.onChange;
    // idClicked fires on clicks, not on the setChecked above, so the starting value never runs the
    // handler; the connection dies with the group.
    QObject::connect(group, &QButtonGroup::idClicked, group, [change](int) { runGuarded(change); });
  }
}

void DEFINEBUTTON(const ButtonDef& def) {
  WindowEntry& window = definingWindowEntry();
  auto* button = new QPushButton(fromCp1252(def.caption), window.client);
  addControl(def.name, ControlKind::Button, button);
  button->setFont(resolveFont(def.font));
  // With both default flags off, Qt does not press this button when Enter is typed in the window.
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setGeometry(def.x, def.y, def.width, def.height);
  if (!def.picture.empty()) {
    QPixmap picture = findPicture(def.picture, /*fileFirst=*/true);
    if (!picture.isNull()) {
      // The colour of the top-left pixel shows the window behind it.
      const QColor key = picture.toImage().pixelColor(0, 0);
      // Every pixel of the key colour becomes transparent (MaskInColor), so the window shows
      // through the picture's background.
      picture.setMask(picture.createMaskFromColor(key, Qt::MaskInColor));
      button->setIcon(QIcon(picture));
      // The icon is shown at the picture's own size, not scaled to Qt's default icon size.
      button->setIconSize(picture.size());
    }
  }
  setToolTip(button, def.tooltip);
  if (def.action) {
    Handler action = def.action;
    QObject::connect(button, &QPushButton::clicked, button, [action] { runGuarded(action); });
  }
  button->show();
}

void DEFINETEXTBOX(const TextBoxDef& def) {
  WindowEntry& window = definingWindowEntry();
  auto* box = new QLineEdit(window.client);
  ControlEntry& entry = addControl(def.name, ControlKind::TextBox, box);
  box->setFont(resolveFont(def.font));
  // A maximum of zero or less means no program limit; 32767 is then used.
  box->setMaxLength(def.maxLength > 0 ? def.maxLength : 32767);
  box->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  box->setText(fromCp1252(def.value));  // before the handler: no change event for it
  // The cursor goes to the start, so a value wider than the box shows its beginning.
  box->setCursorPosition(0);
  box->setFocusPolicy(Qt::StrongFocus);
  box->setGeometry(def.x, def.y, def.width, def.height);
  setToolTip(box, def.tooltip);
  entry.onChange = def.onChange;
  if (def.onChange) {
    Handler change = def.onChange;
    // textChanged also fires when program code sets the text, not just when the user types.
    QObject::connect(box, &QLineEdit::textChanged, box, [change](const QString&) { runGuarded(change); });
  }
  box->show();
}

void DEFINEHYPERLINK(const HyperlinkDef& def) {
  WindowEntry& window = definingWindowEntry();
  const QString caption = fromCp1252(def.caption);
  // An empty address makes the caption itself the address; the entry stores the same choice below.
  auto* link = new LinkLabel(caption, def.address.empty() ? def.caption : def.address, window.client);
  ControlEntry& entry = addControl(def.name, ControlKind::Hyperlink, link);
  entry.address = def.address.empty() ? def.caption : def.address;
  Font font = def.font;
  font.underline = true;
  const QFont qfont = resolveFont(font);
  link->setFont(qfont);
  link->setTextFormat(Qt::PlainText);
  QPalette palette = link->palette();
  // The text is drawn in pure blue through the WindowText role, together with the underline set
  // above.
  palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  link->setPalette(palette);
  link->setCursor(Qt::PointingHandCursor);
  link->setFocusPolicy(Qt::NoFocus);
  // The default 9 points is used only for the height when none is given: 9 points gives 9 + 12 =
  // 21 pixels.
  const int points = def.font.points > 0 ? def.font.points : 9;
  // Without a width, the link is exactly as wide as its caption in the resolved font, so clicks
  // only land on the text.
  const int width = def.width > 0 ? def.width : QFontMetrics(qfont).horizontalAdvance(caption);
  const int height = def.height > 0 ? def.height : points + 12;
  link->setGeometry(def.x, def.y, width, height);
  link->show();
}

void DEFINEFRAME(const FrameDef& def) {
  WindowEntry& window = definingWindowEntry();
  QWidget* widget = nullptr;
  if (!def.caption.empty()) {
    auto* box = new QGroupBox(fromCp1252(def.caption), window.client);
    box->setFont(resolveFont(def.font));
    widget = box;
  } else {
    auto* line = new QFrame(window.client);
    // Without a caption, a frame 2 pixels high or less is drawn as a sunken horizontal line; a
    // taller one is drawn as a sunken box.
    line->setFrameStyle((def.height <= 2 ? QFrame::HLine : QFrame::Box) | QFrame::Sunken);
    line->setFont(resolveFont(def.font.face.empty() ? Font{"Arial", 1} : def.font));
    widget = line;
  }
  addControl(def.name, ControlKind::Frame, widget);
  widget->setFocusPolicy(Qt::NoFocus);
  widget->setGeometry(def.x, def.y, def.width, def.height);
  // The frame goes to the bottom of its siblings' stack, so controls defined before it still draw
  // on top.
  widget->lower();
  widget->show();
}

namespace detail {
namespace {

// A window's access keys belong to its controls before its menu bar. Qt
// takes turns between identical shortcuts, so a key that a label or button
// shares with a menu popup would open the popup at every second press: every
// shortcut event for a control's key, whichever widget Qt hands it to, does
// what the control's key does. The popup stays reachable with F10 (or a lone
// Alt) and the arrow keys, and with the mouse.
class AccessKeys : public QObject {
 public:
  explicit AccessKeys(QObject* parent) : QObject(parent) {}

  // Entries are kept in definition order; the same key may be added for several controls.
  void add(const QKeySequence& key, QWidget* control) { m_controls.push_back({key, control}); }

  // The key of exactly one control: that control; null otherwise.
  QWidget* owner(const QKeySequence& key) const {
    // For example, buttons "&Save" and "&Search" both own Alt+S, so neither owns it and Qt's own
    // turn-taking stays in force.
    QWidget* found = nullptr;
    for (const auto& [k, control] : m_controls) {
      // Controls already destroyed read as null through QPointer and no longer count as owners.
      if (k != key || !control) continue;
      if (found) return nullptr;  // controls sharing a key take turns, as Qt has it
      found = control;
    }
    return found;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return QObject::eventFilter(watched, event);
    QWidget* control = owner(static_cast<QShortcutEvent*>(event)->key());
    // A key no control owns alone goes on to Qt unchanged, which leaves menu keys working.
    if (!control) return QObject::eventFilter(watched, event);
    if (auto* label = qobject_cast<QLabel*>(control)) {
      QWidget* box = label->buddy();
      // A disabled or hidden buddy lets the event through, as if the label had no key.
      if (!box || !box->isEnabled() || !box->isVisible()) return QObject::eventFilter(watched, event);
      box->setFocus(Qt::ShortcutFocusReason);
      box->window()->setAttribute(Qt::WA_KeyboardFocusChange);
      return true;
    }
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (!button || !button->isEnabled() || !button->isVisible()) return QObject::eventFilter(watched, event);
    // animateClick shows the press and then emits clicked, so the button's action runs through the
    // same runGuarded path as a mouse click.
    button->animateClick();
    return true;
  }

 private:
  std::vector<std::pair<QKeySequence, QPointer<QWidget>>> m_controls;
};

}  // namespace

// The filter object is parented to the window, so it is destroyed with it.
void linkAccessKeys(WindowEntry& entry) {
  auto& controls = entry.controls;
  auto* keys = new AccessKeys(entry.window);
  std::vector<QWidget*> watched;
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i]->kind == ControlKind::Button) {
      auto* button = qobject_cast<QAbstractButton*>(controls[i]->widget.data());
      // The key comes from the ampersand in the caption, e.g. "&Open" gives Alt+O; a caption with
      // no ampersand yields an empty sequence and is skipped.
      const QKeySequence key = button ? QKeySequence::mnemonic(button->text()) : QKeySequence();
      if (!key.isEmpty()) {
        keys->add(key, button);
        watched.push_back(button);
      }
      continue;
    }
    if (controls[i]->kind != ControlKind::Label) continue;
    auto* label = qobject_cast<QLabel*>(controls[i]->widget.data());
    if (!label || !label->text().contains('&')) continue;
    // The access key of a label moves the focus to the tab stop that follows it.
    for (size_t j = i + 1; j < controls.size(); ++j) {
      QWidget* w = controls[j]->custom ? controls[j]->custom->focusWidget() : controls[j]->widget.data();
      if (w && (w->focusPolicy() & Qt::TabFocus)) {
        label->setBuddy(w);
        break;
      }
    }
    const QKeySequence key = QKeySequence::mnemonic(label->text());
    // Only a label that found a buddy claims its key.
    if (label->buddy() && !key.isEmpty()) {
      keys->add(key, label);
      watched.push_back(label);
    }
  }
  // The menu bar is watched too, so a shortcut event Qt hands to it for a control's key still acts
  // for that control.
  if (entry.window && entry.window->menuWidget()) watched.push_back(entry.window->menuWidget());
  for (QWidget* w : watched) w->installEventFilter(keys);
}

}  // namespace detail
}  // namespace quorvat::toolkit
