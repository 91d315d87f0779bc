/*
 * Builds the Qt side of a paged list: a BrowseTable for the rows, a separate vertical
 * BrowseScrollBar and a corner frame, all children of the window, while a PagedList decides which
 * records are shown. Keys, wheel turns, bar actions and releases, selection changes and header
 * clicks become guarded calls on the PagedList. setRows, selectRow, setScrollRange and
 * setScrollPosition write its decisions back into the widgets, with m_updating set so the
 * selection signals they cause are not passed back. Column width changes are noticed at paint time
 * and handled on the next event-loop pass. BrowseControl exposes the view to the toolkit.
 */
#include "toolkit/browse_qt.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <numeric>

#include "platform/names.h"
#include "toolkit/cp1252.h"
#include "toolkit/fonts.h"
#include "toolkit/toolkit.h"

namespace quorvat::list {

namespace {

// Every cell and header is centred vertically; only the horizontal side follows the column's
// Align.
Qt::Alignment alignmentOf(Align align) {
  const Qt::Alignment side = align == Align::Right    ? Qt::AlignRight
                             : align == Align::Center ? Qt::AlignHCenter
                                                      : Qt::AlignLeft;
  return side | Qt::AlignVCenter;
}

}  // namespace

// ---- The table widget -------------------------------------------------------------

BrowseTable::BrowseTable(BrowseView& owner, QWidget* parent) : QTableWidget(parent), m_owner(owner) {}

void BrowseTable::keyPressEvent(QKeyEvent* event) {
  // With Alt held the key is left to Qt, so Alt combinations such as access keys still work;
  // otherwise the six navigation keys go to the list and never move Qt's own current cell.
  if (!(event->modifiers() & Qt::AltModifier) && m_owner.navigationKey(event->key())) {
    event->accept();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

void BrowseTable::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // A purely sideways turn is left to Qt for the horizontal scroll bar; any other turn, even one
  // of zero, goes to the list.
  if (delta == 0 && event->angleDelta().x() != 0) return QTableWidget::wheelEvent(event);
  m_owner.wheelTurned(delta);
  event->accept();
}

void BrowseTable::paintEvent(QPaintEvent* event) {
  // Called before Qt paints, so a resized column is noticed on the next paint.
  m_owner.painting();
  QTableWidget::paintEvent(event);
}

// ---- The scroll bar ---------------------------------------------------------------

BrowseScrollBar::BrowseScrollBar(BrowseView& owner, QWidget* parent)
    : QScrollBar(Qt::Vertical, parent), m_owner(owner) {}

int BrowseScrollBar::positionAt(int y) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
  const QRect box = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  // Centres the slider box on y: the offset runs from the groove's top less half the box height,
  // over the span the box can travel, which is the groove's height less the box's.
  return QStyle::sliderValueFromPosition(minimum(), maximum(), y - groove.top() - box.height() / 2,
                                         groove.height() - box.height(), option.upsideDown);
}

// Over the bar as over the rows: each message is one press of Up or Down.
void BrowseScrollBar::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // A sideways-only turn over the bar is swallowed rather than passed on.
  if (delta != 0) m_owner.wheelTurned(delta);
  event->accept();
}

// The usual entries of a scroll bar's menu, each one a move of the list:
// "Scroll here" releases the box at the place clicked.
void BrowseScrollBar::contextMenuEvent(QContextMenuEvent* event) {
  const int here = positionAt(event->pos().y());
  QMenu menu;
  QAction* scrollHere = menu.addAction(QStringLiteral("Scroll here"));
  menu.addSeparator();
  QAction* top = menu.addAction(QStringLiteral("Top"));
  QAction* bottom = menu.addAction(QStringLiteral("Bottom"));
  menu.addSeparator();
  QAction* pageUp = menu.addAction(QStringLiteral("Page up"));
  QAction* pageDown = menu.addAction(QStringLiteral("Page down"));
  menu.addSeparator();
  QAction* lineUp = menu.addAction(QStringLiteral("Scroll up"));
  QAction* lineDown = menu.addAction(QStringLiteral("Scroll down"));
  const QPointer<BrowseScrollBar> self(this);
  QAction* chosen = menu.exec(event->globalPos());
  event->accept();
  // menu.exec runs a nested event loop, and only the QPointer tells whether the bar, and so
  // m_owner, can still be used afterwards.
  if (!self || !chosen) return;  // the window may have gone while the menu was open
  if (chosen == scrollHere) m_owner.scrollHere(here);
  else if (chosen == top) triggerAction(SliderToMinimum);
  else if (chosen == bottom) triggerAction(SliderToMaximum);
  else if (chosen == pageUp) triggerAction(SliderPageStepSub);
  else if (chosen == pageDown) triggerAction(SliderPageStepAdd);
  else if (chosen == lineUp) triggerAction(SliderSingleStepSub);
  else if (chosen == lineDown) triggerAction(SliderSingleStepAdd);
}

// ---- The view ------------------------------------------------------------------------

BrowseView::BrowseView(QWidget* parent, const BrowseDef& def, std::unique_ptr<ListTable> table, Guard guard)
    : m_def(def),
      m_guard(guard ? std::move(guard) : [](const std::function<void()>& code) { toolkit::runGuarded(code); }) {
  // The widgets take the window as parent, not the view, so the window may delete them before the
  // view goes; the QPointer members and the destructor allow for both orders.
  m_table = new BrowseTable(*this, parent);
  m_table->setObjectName(toolkit::fromCp1252(def.name));
  // Tab and Shift+Tab move the focus to the window's next control, not
  // from cell to cell.
  m_table->setTabKeyNavigation(false);
  m_bar = new BrowseScrollBar(*this, parent);
  // The bar's object name is the list's name followed by "_scroll".
  m_bar->setObjectName(toolkit::fromCp1252(def.name) + QStringLiteral("_scroll"));
  // With no focus, clicking the bar leaves the keyboard with the table; with tracking off,
  // dragging the box does not change the value until it is released.
  m_bar->setFocusPolicy(Qt::NoFocus);
  m_bar->setTracking(false);
  // A placeholder range until the list sets its own through setScrollRange.
  m_bar->setRange(1, 100);
  m_corner = new QFrame(parent);
  m_corner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_corner->hide();

  const QFont font = toolkit::resolveFont(def.font, parent);
  m_table->setFont(font);
  m_table->setColumnCount(static_cast<int>(def.columns.size()));
  QStringList headers;
  std::vector<ColourFunction> colours;
  for (const auto& c : def.columns) {
    headers << toolkit::fromCp1252(c.header);
    colours.push_back(c.colour);
    m_widths.push_back(c.width);
    // One coloured column is enough for every uncoloured cell to get explicit white and black as
    // well (see setRows).
    if (c.colour) m_coloured = true;
  }
  m_table->setHorizontalHeaderLabels(headers);
  for (int i = 0; i < static_cast<int>(def.columns.size()); ++i)
    m_table->horizontalHeaderItem(i)->setTextAlignment(alignmentOf(def.columns[static_cast<size_t>(i)].align));
  // Columns take the widths defined, however narrow: no minimum of the style's.
  m_table->horizontalHeader()->setMinimumSectionSize(0);
  for (int i = 0; i < static_cast<int>(m_widths.size()); ++i) m_table->setColumnWidth(i, m_widths[i]);

  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Tab and Shift+Tab move between the window's tab stops, not between cells.
  m_table->setTabKeyNavigation(false);
  m_table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_table->setShowGrid(true);
  m_table->setWordWrap(false);
  m_table->setAutoScroll(false);  // the list pages itself
  m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_table->verticalHeader()->hide();
  m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows are fixed at the font's height plus 4 pixels, so every row is the same height and
  // rowsPerPage can divide by it.
  m_table->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
  QHeaderView* header = m_table->horizontalHeader();
  header->setSectionsMovable(true);
  header->setSectionsClickable(true);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(false);
  header->setHighlightSections(false);
  header->setSortIndicatorShown(false);
  // The selection stays visible when the list does not have the focus.
  QPalette palette = m_table->palette();
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setBrush(QPalette::Inactive, role, palette.brush(QPalette::Active, role));
  m_table->setPalette(palette);

  connect(header, &QHeaderView::sectionClicked, this, [this](int logical) {
    // Headers are movable, but Qt reports the logical index, which still matches the column's
    // place in the definition.
    if (logical < 0 || logical >= static_cast<int>(m_def.columns.size())) return;
    const auto& action = m_def.columns[static_cast<size_t>(logical)].headerAction;
    if (action) run(action);
  });
  connect(header, &QHeaderView::sectionResized, this, [this](int, int, int) {
    // Only marked here; the list is refilled after the next paint, not during the resize.
    m_widthsDirty = true;
    if (m_table) m_table->viewport()->update();
  });
  connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { userSelectionChanged(); });
  connect(m_bar, &QScrollBar::actionTriggered, this, [this](int action) { scrollAction(action); });
  connect(m_bar, &QScrollBar::sliderReleased, this, [this] { scrollReleased(); });

  m_list = std::make_unique<PagedList>(std::move(table), *this, std::move(colours),
                                       def.value > 0 ? static_cast<std::uint32_t>(def.value) : 0);
  placeWidgets();
}

BrowseView::~BrowseView() {
  // The widgets belong to the window; when the window goes first they are gone already.
  if (m_table) m_table->disconnect(this), m_table->horizontalHeader()->disconnect(this);
  // data() is null for a widget the window has already deleted, and deleting null does nothing.
  delete m_table.data();
  delete m_bar.data();
  delete m_corner.data();
}

void BrowseView::run(const std::function<void()>& code) { m_guard(code); }

// Never below 1, so rowsPerPage cannot divide by zero.
int BrowseView::rowHeight() const { return std::max(1, m_table->verticalHeader()->defaultSectionSize()); }

ScrollBarPlace BrowseView::currentPlace() const {
  const int w = m_bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_bar);
  const int h = m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_table);
  const int sum = std::accumulate(m_widths.begin(), m_widths.end(), 0);
  // The placement depends on the list's defined size, the sum of the current column widths and the
  // two scroll bar thicknesses, so widening columns can call for a sideways bar.
  return placeScrollBar(m_def.height, m_def.width, sum, w, h);
}

// The list control has a sideways bar of its own exactly when the strip's
// scroll bar is shortened for it.
void BrowseView::updateSidewaysBar(const ScrollBarPlace& place) {
  m_table->setHorizontalScrollBarPolicy(place.cornerHeight > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void BrowseView::placeWidgets() {
  const int w = m_bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_bar);
  const ScrollBarPlace place = currentPlace();
  updateSidewaysBar(place);
  // The table takes the defined width less the bar's; the bar stands at the right edge with the
  // height the placement leaves, and the corner frame fills the rest below it.
  m_table->setGeometry(m_def.x, m_def.y, std::max(0, m_def.width - w), m_def.height);
  m_bar->setGeometry(m_def.x + m_def.width - w, m_def.y, w, place.height);
  if (place.cornerHeight > 0) {
    m_corner->setGeometry(m_def.x + m_def.width - w, m_def.y + place.height, w, place.cornerHeight);
    m_corner->show();
  } else {
    m_corner->hide();
  }
}

int BrowseView::rowsPerPage() {
  int available = 0;
  if (m_table->isVisible()) {
    available = m_table->viewport()->height();
  } else {
    // Not laid out yet: the same sum the widget will make when shown.
    available = m_table->height() - 2 * m_table->frameWidth() - m_table->horizontalHeader()->sizeHint().height();
    if (m_table->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
      available -= m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_table);
  }
  // Whole rows only: a 205-pixel viewport with 20-pixel rows gives 10; a negative space gives 0.
  return std::max(0, available / rowHeight());
}

void BrowseView::setRows(const std::vector<Row>& rows) {
  // The old flag is saved and restored instead of cleared, so a setRows inside another update
  // keeps it set.
  const bool updating = m_updating;
  m_updating = true;
  QScrollBar* sideways = m_table->horizontalScrollBar();
  // The sideways offset is read before the refill and written back after it.
  const int offset = sideways->value();
  m_table->clearSelection();
  // Going to zero rows first drops every old item, so no stale cell survives where a new row has
  // fewer cells.
  m_table->setRowCount(0);
  m_table->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const Row& row = rows[static_cast<size_t>(r)];
    // Cells past the table's column count are ignored; missing cells stay empty.
    for (int c = 0; c < static_cast<int>(row.size()) && c < m_table->columnCount(); ++c) {
      const Cell& cell = row[static_cast<size_t>(c)];
      auto* item = new QTableWidgetItem(toolkit::fromCp1252(cell.text));
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      item->setTextAlignment(alignmentOf(m_def.columns[static_cast<size_t>(c)].align));
      if (cell.hasColour) {
        // The colour packs red in the lowest byte, then green, then blue: 0x00FF8000 gives red
        // 0x00, green 0x80, blue 0xFF.
        const auto n = static_cast<unsigned long>(cell.colour);
        item->setBackground(QColor(static_cast<int>(n & 0xFF), static_cast<int>((n >> 8) & 0xFF),
                                   static_cast<int>((n >> 16) & 0xFF)));
        item->setForeground(Qt::black);
      } else if (m_coloured) {
        item->setBackground(Qt::white);
        item->setForeground(Qt::black);
      }
      m_table->setItem(r, c, item);
    }
  }
  sideways->setValue(offset);
  // The rows were replaced with the selection cleared, so no row counts as last selected.
  m_lastRow = 0;
  m_updating = updating;
}

void BrowseView::clear() { setRows({}); }

// Row numbers are 1-based; 0 or any number past the last row clears both the selection and the
// current cell.
void BrowseView::selectRow(int row) {
  const bool updating = m_updating;
  m_updating = true;
  QItemSelectionModel* selection = m_table->selectionModel();
  if (row < 1 || row > m_table->rowCount()) {
    selection->clearSelection();
    selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_lastRow = 0;
  } else {
    // Keeps the current column so the current cell moves up and down, not back to the first
    // column; -1 with no current cell becomes 0.
    const int column = std::max(0, m_table->currentColumn());
    const QModelIndex index = m_table->model()->index(row - 1, column);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_lastRow = row;
  }
  m_updating = updating;
}

int BrowseView::selectedRow() {
  const auto rows = m_table->selectionModel()->selectedRows();
  // 1-based, 0 for no selection, matching selectRow.
  return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void BrowseView::setScrollRange(int minimum, int maximum) {
  // A maximum below the minimum is raised to it, leaving a range of one position.
  m_bar->setRange(minimum, std::max(minimum, maximum));
}

void BrowseView::setScrollPosition(int position) {
  // Remembered so that bar actions and releases can put the box back where the list set it.
  m_position = position;
  m_bar->setSliderPosition(position);
  m_bar->setValue(position);
}

void BrowseView::userSelectionChanged() {
  // Changes made by setRows or selectRow set m_updating and are not reported; the list hears only
  // the user's, along with the row selected before.
  if (m_updating || !m_table) return;  // no table: the window is being destroyed
  const int previous = m_lastRow;
  m_lastRow = selectedRow();
  run([&] { m_list->selectionChanged(previous); });
}

bool BrowseView::navigationKey(int qtKey) {
  Key key;
  switch (qtKey) {
    case Qt::Key_Home: key = Key::Home; break;
    case Qt::Key_End: key = Key::End; break;
    case Qt::Key_PageUp: key = Key::PageUp; break;
    case Qt::Key_PageDown: key = Key::PageDown; break;
    case Qt::Key_Up: key = Key::Up; break;
    case Qt::Key_Down: key = Key::Down; break;
    // Any other key returns false, so BrowseTable passes it on to Qt.
    default: return false;
  }
  run([&] { m_list->key(key); });
  return true;
}

void BrowseView::wheelTurned(int delta) {
  run([&] { m_list->wheel(delta); });
}

void BrowseView::scrollAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepSub:
    case QAbstractSlider::SliderPageStepAdd:
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
      // A click on the bar moves the focus to the table, as a click on the rows would.
      m_table->setFocus(Qt::MouseFocusReason);
      run([&] {
        if (action == QAbstractSlider::SliderSingleStepSub) m_list->scrollLineUp();
        if (action == QAbstractSlider::SliderSingleStepAdd) m_list->scrollLineDown();
        if (action == QAbstractSlider::SliderPageStepSub) m_list->scrollPageUp();
        if (action == QAbstractSlider::SliderPageStepAdd) m_list->scrollPageDown();
        if (action == QAbstractSlider::SliderToMinimum) m_list->key(Key::Home);
        if (action == QAbstractSlider::SliderToMaximum) m_list->key(Key::End);
      });
      break;
    default:
      if (m_bar->isSliderDown()) return;  // a drag moves nothing until released
      break;
  }
  // The box stands where the list put it, not where the click would move it.
  m_bar->setSliderPosition(m_position);
}

void BrowseView::scrollReleased() { releasedAt(m_bar->sliderPosition()); }

void BrowseView::scrollHere(int position) {
  m_table->setFocus(Qt::MouseFocusReason);
  releasedAt(position);
}

void BrowseView::releasedAt(int position) {
  run([&] { m_list->scrollReleased(position); });
  // The box and the value both go to m_position, which the list may have changed through
  // setScrollPosition during the call.
  m_bar->setSliderPosition(m_position);
  m_bar->setValue(m_position);
}

void BrowseView::painting() {
  if (!m_widthsDirty) return;
  m_widthsDirty = false;
  // Refilling rows while Qt paints them is not safe: do it right after.
  QTimer::singleShot(0, this, [this] { noticeWidths(); });
}

void BrowseView::noticeWidths() {
  if (!m_table) return;
  // Reads back the widths the user left, recomputes whether a sideways bar is needed, refreshes
  // the list, whose rows per page may change with it, and then places the widgets again.
  for (int i = 0; i < static_cast<int>(m_widths.size()); ++i)
    m_widths[static_cast<size_t>(i)] = m_table->columnWidth(i);
  updateSidewaysBar(currentPlace());
  run([&] { m_list->refresh(); });
  placeWidgets();
}

// ---- The control as the toolkit sees it ----------------------------------------------

namespace {
double numberOf(const toolkit::Value& v) {
  // Doubles are taken as they are, booleans as 1 or 0, and any other kind of value as 0.
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  return 0;
}
}  // namespace

bool BrowseControl::getProperty(std::string_view name, toolkit::Value& out) {
  if (!platform::sameName(name, "Value")) return false;
  out = static_cast<double>(m_view->list().value());
  return true;
}

bool BrowseControl::setProperty(std::string_view name, const toolkit::Value& value) {
  if (!platform::sameName(name, "Value")) return false;
  const double n = numberOf(value);
  // Far outside any record number: nothing happens, as for any value past the end.
  if (n >= 4294967296.0) return true;
  // Zero, negatives and NaN all fail n > 0 and become 0; other values are truncated, so 2.7 gives
  // record 2.
  m_view->list().setValue(!(n > 0) ? 0 : static_cast<long>(n));
  return true;
}

bool BrowseControl::doMethod(std::string_view name) {
  if (!platform::sameName(name, "Refresh")) return false;
  m_view->list().refresh();
  return true;
}

void BrowseControl::windowActivated() {
  // Activation gives the table the keyboard focus before the list is told.
  if (QWidget* table = m_view->table()) table->setFocus(Qt::ActiveWindowFocusReason);
  m_view->list().activated();
}

QWidget* BrowseControl::focusWidget() { return m_view->table(); }

}  // namespace quorvat::list
