/*
 * Provides a list-view style API on top of a QTableView. CListModel keeps each row's cells as byte
 * strings and decodes them only when displaying. A row may hold fewer cells than there are
 * columns, and missing cells read as empty. CListCtrl forwards its calls to the model and shows
 * the selection colours only while it has the focus.
 */
#include "ui/ListCtrl.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>

#include "ui/QtMessages.h"

int CListModel::rowCount(const QModelIndex& parent) const {
  // A flat table has no children, so a valid parent has no rows or columns.
  return parent.isValid() ? 0 : int(m_rows.size());
}

int CListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant CListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
  const Row& row = m_rows[size_t(index.row())];
  if (role == Qt::DisplayRole) {
    const size_t col = size_t(index.column());
    // A column past the row's stored cells displays as empty.
    return col < row.cells.size() ? DecodeCodePage(row.cells[col], 0) : QString();
  }
  // Only column 0 shows an icon, and only for an image index within the list.
  if (role == Qt::DecorationRole && index.column() == 0 && row.image >= 0 &&
      row.image < int(m_images.size())) {
    return m_images[size_t(row.image)];
  }
  return {};
}

QVariant CListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < int(m_headings.size())) {
    return m_headings[size_t(section)];
  }
  return {};
}

Qt::ItemFlags CListModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void CListModel::AddColumn(int col, const QString& heading) {
  // The index is clamped, so any value past the end appends the column.
  col = std::clamp(col, 0, int(m_headings.size()));
  beginInsertColumns({}, col, col);
  m_headings.insert(m_headings.begin() + col, heading);
  for (Row& row : m_rows) {
    // Rows whose cells stop before col are left alone. Their missing cells still read as empty.
    if (size_t(col) <= row.cells.size()) row.cells.insert(row.cells.begin() + col, std::string());
  }
  endInsertColumns();
}

int CListModel::InsertRow(int index, const std::string& text, int image) {
  // InsertRow(99, …) on three rows inserts at 3 and returns 3. A new row holds only cell 0.
  index = std::clamp(index, 0, int(m_rows.size()));
  beginInsertRows({}, index, index);
  Row row;
  row.cells.reserve(m_headings.size());
  row.cells.push_back(text);
  row.image = image;
  m_rows.insert(m_rows.begin() + index, std::move(row));
  endInsertRows();
  return index;
}

bool CListModel::SetText(int row, int col, const std::string& text) {
  // The column must already exist. Cells between the stored ones and col are filled with empty
  // strings.
  if (row < 0 || row >= int(m_rows.size()) || col < 0 || col >= int(m_headings.size())) {
    return false;
  }
  std::vector<std::string>& cells = m_rows[size_t(row)].cells;
  if (cells.size() <= size_t(col)) cells.resize(size_t(col) + 1);
  cells[size_t(col)] = text;
  const QModelIndex cell = index(row, col);
  // Without dataChanged the view would not repaint the cell.
  emit dataChanged(cell, cell, {Qt::DisplayRole});
  return true;
}

const std::string* CListModel::Text(int row, int col) const {
  if (row < 0 || row >= int(m_rows.size()) || col < 0) return nullptr;
  const std::vector<std::string>& cells = m_rows[size_t(row)].cells;
  // A cell that was never set gives nullptr, which GetItemText turns into an empty string.
  return size_t(col) < cells.size() ? &cells[size_t(col)] : nullptr;
}

void CListModel::Clear() {
  beginResetModel();
  m_rows.clear();
  // shrink_to_fit also releases the rows' storage. The reset tells the view that every row is
  // gone.
  m_rows.shrink_to_fit();
  endResetModel();
}

CListCtrl::CListCtrl(QWidget* parent) : QTableView(parent), m_model(this) {
  setModel(&m_model);
  setSortingEnabled(false);
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTextElideMode(Qt::ElideRight);
  setIconSize(QSize(16, 16));
  QHeaderView* columns = horizontalHeader();
  columns->setSectionsClickable(false);
  columns->setSectionsMovable(false);
  columns->setHighlightSections(false);
  columns->setStretchLastSection(false);
  columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  // The row height is the font height, at least the 16-pixel icon, plus 4. A 13-pixel font gives
  // 20.
  rows->setDefaultSectionSize(std::max(fontMetrics().height(), 16) + 4);
  m_palette = palette();
  ShowSelection(false);
}

void CListCtrl::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // Row heights follow font changes, since the dialog sets its font after creating the list.
    verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height(), 16) + 4);
  }
}

int CListCtrl::InsertColumn(int col, const QString& heading, int width) {
  m_model.AddColumn(col, heading);
  horizontalHeader()->setSectionResizeMode(col, QHeaderView::Interactive);
  setColumnWidth(col, width);
  return col;
}

void CListCtrl::SetImageList(std::vector<QIcon> images) {
  m_model.SetImages(std::move(images));
}

int CListCtrl::InsertItem(int index, const std::string& text, int image) {
  return m_model.InsertRow(index, text, image);
}

bool CListCtrl::SetItemText(int row, int col, const std::string& text) {
  return m_model.SetText(row, col, text);
}

std::string CListCtrl::GetItemText(int row, int col) const {
  const std::string* text = m_model.Text(row, col);
  return text ? *text : std::string();
}

int CListCtrl::GetItemCount() const {
  return m_model.rowCount();
}

bool CListCtrl::DeleteAllItems() {
  m_model.Clear();
  return true;
}

int CListCtrl::GetSelectionMark() const {
  const QModelIndex current = currentIndex();
  // This is the current row, which need not be selected. Without one the result is -1.
  return current.isValid() ? current.row() : -1;
}

void CListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  // The base handler runs first. Only the left button emits dblclk.
  if (event->button() == Qt::LeftButton) emit dblclk();
}

void CListCtrl::ShowSelection(bool show) {
  // Selected rows are drawn in the highlight colours; without the focus those are the
  // ordinary ones.
  QPalette pal = m_palette;
  if (!show) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      // Highlight is set to the background and highlighted text to the ordinary text, for both the
      // active and the inactive groups.
      pal.setBrush(group, QPalette::Highlight, pal.brush(group, QPalette::Base));
      pal.setBrush(group, QPalette::HighlightedText, pal.brush(group, QPalette::Text));
    }
  }
  setPalette(pal);
}

void CListCtrl::focusInEvent(QFocusEvent* event) {
  // The selection becomes visible on focus-in and hidden again on focus-out.
  ShowSelection(true);
  QTableView::focusInEvent(event);
}

void CListCtrl::focusOutEvent(QFocusEvent* event) {
  ShowSelection(false);
  QTableView::focusOutEvent(event);
}
