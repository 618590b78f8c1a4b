// The file list: a report view with fixed columns, one small image per row and several rows
// selectable. Rows hold the bytes they were given; the view shows them decoded. A table view
// of uniform rows: adding a row at the end costs the same with 100 000 rows as with ten.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QTableView>
#include <string>
#include <vector>

class CListModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void AddColumn(int col, const QString& heading);
  int InsertRow(int index, const std::string& text, int image);
  bool SetText(int row, int col, const std::string& text);
  const std::string* Text(int row, int col) const;
  void Clear();
  void SetImages(std::vector<QIcon> images) { m_images = std::move(images); }

 private:
  struct Row {
    std::vector<std::string> cells;
    int image = -1;
  };
  std::vector<QString> m_headings;
  std::vector<Row> m_rows;
  std::vector<QIcon> m_images;
};

class CListCtrl : public QTableView {
  Q_OBJECT
 public:
  explicit CListCtrl(QWidget* parent = nullptr);

  int InsertColumn(int col, const QString& heading, int width);
  // The small-icon image list: image i is images[i].
  void SetImageList(std::vector<QIcon> images);
  // Inserts a row at index (clamped to the end) with the text of column 0 and an image;
  // returns the row's index.
  int InsertItem(int index, const std::string& text, int image);
  bool SetItemText(int row, int col, const std::string& text);
  std::string GetItemText(int row, int col) const;
  int GetItemCount() const;
  bool DeleteAllItems();
  // The row last clicked or selected; -1 when none.
  int GetSelectionMark() const;

 signals:
  // A double-click anywhere in the list, on a row or not.
  void dblclk();

 protected:
  void changeEvent(QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ShowSelection(bool show);

  CListModel m_model;
  QPalette m_palette;
};
