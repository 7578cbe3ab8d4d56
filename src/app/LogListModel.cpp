/*
 * Shows log entries to QML as a list model holding at most limit_ entries. entries_ is kept oldest
 * first whatever the order; data maps a row to a stored index, reversing it for newest first so
 * that row 0 is the newest. append evicts the oldest entry when full and signals removal and
 * insertion at the rows the order puts them in, and countChanged fires only when the count
 * actually changes.
 */
#include "app/LogListModel.hpp"

#include <QDateTime>
#include <QLocale>

namespace mossgate {

LogListModel::LogListModel(Order order, std::size_t limit, QObject* parent)
    : QAbstractListModel(parent), order_(order), limit_(limit) {}

int LogListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> LogListModel::roleNames() const {
    return {{EntryIdRole, "entryId"}, {DateRole, "date"},         {TimeTextRole, "timeText"},
            {LevelRole, "level"},     {CategoryRole, "category"}, {MessageRole, "message"}};
}

QVariant LogListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    // With three entries newest first, row 0 reads entries_[2] and row 2 reads entries_[0].
    const LogEntry& e = order_ == Order::oldestFirst ? entries_[row] : entries_[entries_.size() - 1 - row];
    switch (role) {
        case EntryIdRole: return QString::fromStdString(e.id.string());
        case DateRole:
        case TimeTextRole: {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(e.date.time_since_epoch());
            const QDateTime date = QDateTime::fromMSecsSinceEpoch(ms.count());
            if (role == DateRole) return date;
            // Time of day in the system locale, e.g. 14:05:09.
            return QLocale::system().toString(date.time(), QStringLiteral("HH:mm:ss"));
        }
        case LevelRole: return QString::fromUtf8(rawValue(e.level).data(), static_cast<qsizetype>(rawValue(e.level).size()));
        case CategoryRole: return QString::fromStdString(e.category);
        case MessageRole: return QString::fromStdString(e.message);
        default: return {};
    }
}

void LogListModel::append(const LogEntry& entry) {
    // A limit of zero keeps nothing.
    if (limit_ == 0) return;
    const bool full = entries_.size() >= limit_;
    if (order_ == Order::oldestFirst) {
        if (full) {
            beginRemoveRows({}, 0, 0);
            entries_.pop_front();
            endRemoveRows();
        }
        const int row = count();
        beginInsertRows({}, row, row);
        entries_.push_back(entry);
        endInsertRows();
    } else {
        // Newest first, the oldest entry is the last row: with limit 3 showing c, b, a, row 2 (a)
        // is removed, then d is inserted at row 0, giving d, c, b.
        if (full) {
            beginRemoveRows({}, count() - 1, count() - 1);
            entries_.pop_front();
            endRemoveRows();
        }
        beginInsertRows({}, 0, 0);
        entries_.push_back(entry);
        endInsertRows();
    }
    // After an eviction the count is unchanged, so no signal.
    if (!full) emit countChanged();
}

void LogListModel::reset(const std::vector<LogEntry>& oldestFirst) {
    beginResetModel();
    entries_.clear();
    // Keeps only the newest limit_ entries: ten given with limit 4 skip six and keep the last
    // four.
    const std::size_t skip = oldestFirst.size() > limit_ ? oldestFirst.size() - limit_ : 0;
    entries_.assign(oldestFirst.begin() + static_cast<std::ptrdiff_t>(skip), oldestFirst.end());
    endResetModel();
    emit countChanged();
}

void LogListModel::clear() {
    // Goes through reset, so views see one model reset and countChanged.
    reset({});
}

std::vector<LogEntry> LogListModel::entries() const {
    // Always a copy in oldest-first order, whatever the display order.
    return {entries_.begin(), entries_.end()};
}

}  // namespace mossgate
