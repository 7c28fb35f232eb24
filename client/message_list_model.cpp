// SPDX-License-Identifier: MIT
#include "client/message_list_model.h"

#include "platform/ui/gbk_text.h"

namespace yarro {
namespace {

// Indexed by Column, so the order must match the enum.
const char* const kHeadings[MessageListModel::kColumnCount] = {"类型", "日期", "时间", "标题", "内容", "链接"};
constexpr const char* kSystemMessageKind = "系统消息";
// Views and headers read the alignment role as an int.
constexpr int kLeftAligned = Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter).toInt();

}  // namespace

MessageListModel::MessageListModel(QObject* parent) : QAbstractTableModel(parent) {}

// A model reset makes views drop every row and query again.
void MessageListModel::SetRecords(std::vector<MessageRecord> oldestFirst) {
  beginResetModel();
  records_ = std::move(oldestFirst);
  endResetModel();
}

// The end of the oldest-first vector is row 0, so push_back and an insert at row 0 agree.
void MessageListModel::Prepend(MessageRecord record) {
  beginInsertRows(QModelIndex(), 0, 0);
  records_.push_back(std::move(record));
  endInsertRows();
}

const MessageRecord* MessageListModel::RecordAt(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= records_.size()) return nullptr;
  // Rows count from the end: with 3 records, row 0 is records_[2] and row 2 is records_[0].
  return &records_[records_.size() - 1 - static_cast<std::size_t>(row)];
}

QString MessageListModel::DateText(const SystemTime& time) {
  // Month and day are zero-padded: month 3 and day 5 end the text in "-03-05".
  return QString::asprintf("%d-%02d-%02d", time.year, time.month, time.day);
}

QString MessageListModel::TimeText(const SystemTime& time) {
  // The hour is space-padded, not zero-padded: 9, 5, 7 give " 9:05:07".
  return QString::asprintf("%2d:%02d:%02d", time.hour, time.minute, time.second);
}

int MessageListModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent has no rows or columns.
  return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

int MessageListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
  // The alignment is given for every index, before the index is checked.
  if (role == Qt::TextAlignmentRole) return kLeftAligned;
  if (role != Qt::DisplayRole) return {};
  // An invalid index or out-of-range row gives an empty QVariant.
  const MessageRecord* record = index.isValid() ? RecordAt(index.row()) : nullptr;
  if (record == nullptr) return {};
  switch (index.column()) {
    case kKind: return QString::fromUtf8(kSystemMessageKind);
    case kDate: return DateText(record->time);
    case kTime: return TimeText(record->time);
    // The GBK bytes are converted at each request and not cached.
    case kTitle: return FromGbk(record->title);
    case kContent: return FromGbk(record->content);
    case kLink: return FromGbk(record->link);
    default: return {};
  }
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal sections in range get a header.
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::TextAlignmentRole) return kLeftAligned;
  if (role == Qt::DisplayRole) return QString::fromUtf8(kHeadings[section]);
  return {};
}

}  // namespace yarro
