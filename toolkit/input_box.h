// The input box: a small modal dialog with a prompt, a one-line field and the
// buttons "Ok" and "Cancel", laid out in fixed pixels.
#pragma once

#include <QDialog>
#include <QMargins>

class QLineEdit;

namespace quorvat::toolkit::detail {

class InputBox : public QDialog {
 public:
  InputBox(const QString& prompt, const QString& title, const QString& text, QWidget* owner);
  // The text when accepted (Enter, Ok); empty when rejected (Cancel, Esc, close).
  QString answer() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitAndCenter();
  QLineEdit* m_field;
  QMargins m_margins{-1, -1, -1, -1};  // the frame's margins at the last fit
};

}  // namespace quorvat::toolkit::detail
