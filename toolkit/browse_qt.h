// The Qt face of the paged list: a QTableWidget that shows the page the list
// logic fills, a separate vertical QScrollBar in the strip at the right edge
// of the list's rectangle, and a blank corner box below it when the columns
// need a sideways bar. Keys, the wheel, header clicks, width changes and the
// scroll bar are handed to the logic (logic/list/paged_list.h).
#pragma once

#include <QFrame>
#include <QPointer>
#include <QScrollBar>
#include <QTableWidget>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/browse.h"
#include "logic/list/list_table.h"
#include "logic/list/list_view.h"
#include "logic/list/paged_list.h"
#include "toolkit/custom_control.h"

namespace quorvat::list {

// Runs program code from a Qt event, so that no error unwinds through Qt.
using Guard = std::function<void(const std::function<void()>&)>;

class BrowseView;

// The list control itself: takes over the navigation keys and the wheel.
class BrowseTable : public QTableWidget {
  Q_OBJECT
 public:
  BrowseTable(BrowseView& owner, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  BrowseView& m_owner;
};

// The list's own scroll bar: its wheel is the list's wheel, and its menu
// offers only moves of the list.
class BrowseScrollBar : public QScrollBar {
  Q_OBJECT
 public:
  BrowseScrollBar(BrowseView& owner, QWidget* parent);
  // The box's position for a box centred on `y` (a pixel row of the bar).
  int positionAt(int y) const;

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  BrowseView& m_owner;
};

class BrowseView : public QObject, public ListView {
  Q_OBJECT
 public:
  // Builds the widgets in `parent`; the list is not filled until open().
  // The list's code runs from Qt's events through `guard`; without one,
  // through the toolkit's error handler (toolkit::runGuarded).
  BrowseView(QWidget* parent, const BrowseDef& def, std::unique_ptr<ListTable> table, Guard guard = {});
  ~BrowseView() override;

  // Fills the first page (definition).
  void open() { m_list->open(); }
  PagedList& list() { return *m_list; }

  QTableWidget* table() const { return m_table; }
  QScrollBar* scrollBar() const { return m_bar; }
  QFrame* corner() const { return m_corner; }
  // Column widths as the list last noticed them, in column order.
  const std::vector<int>& widths() const { return m_widths; }
  int rowHeight() const;

  // ListView
  int rowsPerPage() override;
  void setRows(const std::vector<Row>& rows) override;
  void clear() override;
  void selectRow(int row) override;
  int selectedRow() override;
  void setScrollRange(int minimum, int maximum) override;
  void setScrollPosition(int position) override;

  // From the table widget.
  bool navigationKey(int qtKey);
  void wheelTurned(int delta);
  void painting();
  // From the scroll bar's menu: the box released at `position`.
  void scrollHere(int position);

 private:
  ScrollBarPlace currentPlace() const;
  void updateSidewaysBar(const ScrollBarPlace& place);
  void placeWidgets();
  void noticeWidths();
  void run(const std::function<void()>& code);
  void userSelectionChanged();
  void scrollAction(int action);
  void scrollReleased();
  void releasedAt(int position);

  BrowseDef m_def;
  Guard m_guard;
  QPointer<BrowseTable> m_table;
  QPointer<BrowseScrollBar> m_bar;
  QPointer<QFrame> m_corner;
  std::unique_ptr<PagedList> m_list;
  std::vector<int> m_widths;
  bool m_coloured = false;
  bool m_updating = false;     // selection set by the list, not the user
  bool m_widthsDirty = false;
  int m_lastRow = 0;
  int m_position = 1;          // the box's place as the list last set it
};

// How the toolkit reaches a list by name: "Value" and "Refresh".
class BrowseControl : public toolkit::CustomControl {
 public:
  explicit BrowseControl(std::unique_ptr<BrowseView> view) : m_view(std::move(view)) {}
  bool getProperty(std::string_view name, toolkit::Value& out) override;
  bool setProperty(std::string_view name, const toolkit::Value& value) override;
  bool doMethod(std::string_view name) override;
  void windowActivated() override;
  QWidget* focusWidget() override;
  BrowseView& view() { return *m_view; }

 private:
  std::unique_ptr<BrowseView> m_view;
};

}  // namespace quorvat::list
