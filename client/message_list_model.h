// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

#include "client/message_log.h"

namespace yarro {

// The history page's list: one row per system message, newest first, in six
// left-aligned columns "类型" (always "系统消息"), "日期", "时间", "标题",
// "内容" and "链接". The records keep their GBK texts; a row's texts are
// made when the view asks for them, so a history of 100,000 messages costs
// one vector of records and no work per row until it is shown.
class MessageListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kKind = 0, kDate, kTime, kTitle, kContent, kLink, kColumnCount };
  // Column widths in pixels, left to right.
  static constexpr int kColumnWidths[kColumnCount] = {60, 80, 60, 100, 400, 60};

  explicit MessageListModel(QObject* parent = nullptr);

  // Replaces every row; `oldestFirst` is in the order of the history file,
  // so its last record becomes row 0.
  void SetRecords(std::vector<MessageRecord> oldestFirst);
  // A newly received message: row 0.
  void Prepend(MessageRecord record);

  // The record shown in `row`, or nullptr.
  const MessageRecord* RecordAt(int row) const;

  // "%d-%02d-%02d" of year, month, day and "%2d:%02d:%02d" of hour, minute,
  // second.
  static QString DateText(const SystemTime& time);
  static QString TimeText(const SystemTime& time);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<MessageRecord> records_;  // oldest first: row r is records_[size - 1 - r]
};

}  // namespace yarro
