#include "toolkit/input_box.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include "toolkit/registry.h"

namespace quorvat::toolkit::detail {
namespace {
// Outer width, and outer height less the caption; client-area positions.
constexpr int kWidth = 350, kHeightBelowCaption = 115;
}  // namespace

InputBox::InputBox(const QString& prompt, const QString& title, const QString& text,
                   QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName("InputBox");
  setWindowTitle(title);
  setModal(true);
  const QFont font = resolveFont(Font{"Arial", 10});
  setFont(font);

  auto* label = new QLabel(prompt, this);
  label->setObjectName("InputBoxPrompt");
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(10, 7, 280, 20);

  m_field = new QLineEdit(this);
  m_field->setObjectName("InputBoxText");
  m_field->setMaxLength(255);
  m_field->setText(text);
  m_field->setGeometry(10, 30, 320, 26);

  auto* ok = new QPushButton("Ok", this);
  ok->setObjectName("InputBoxOk");
  ok->setGeometry(120, 67, 100, 28);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("InputBoxCancel");
  cancel->setGeometry(230, 67, 100, 28);
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  setFixedSize(kWidth, kHeightBelowCaption);
  m_field->selectAll();
  m_field->setFocus();
}

QString InputBox::answer() const { return result() == QDialog::Accepted ? m_field->text() : QString(); }

// Outer width 350 and outer height 115 plus the caption: the client area is
// what the frame leaves of that, and the box stands centred on the screen.
void InputBox::fitAndCenter() {
  m_margins = frameMargins(this);
  const int caption = std::max(0, m_margins.top() - m_margins.bottom());
  const int outerHeight = kHeightBelowCaption + caption;
  setFixedSize(std::max(1, kWidth - m_margins.left() - m_margins.right()),
               std::max(1, outerHeight - m_margins.top() - m_margins.bottom()));
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect s = screen->geometry();
    move(s.x() + (s.width() - kWidth) / 2, s.y() + (s.height() - outerHeight) / 2);
  }
}

void InputBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  fitAndCenter();
  m_field->selectAll();
  m_field->setFocus();
  watchFrame(this, &m_margins, [this] { fitAndCenter(); });
}

// The window manager frames the box after it is shown: fit again whenever
// the frame's margins change.
void InputBox::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  if (isVisible() && frameMargins(this) != m_margins) fitAndCenter();
}

void InputBox::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (isVisible() && frameMargins(this) != m_margins) fitAndCenter();
}

}  // namespace quorvat::toolkit::detail
