#pragma once

// Mirrored log lines for the screens. The full list (oldest first, at most 500) feeds the Logs
// tab; a second instance, newest first and at most eight, feeds the Status tab.

#include <QAbstractListModel>
#include <deque>

#include "core/LogEntry.hpp"

namespace mossgate {

class LogListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    enum class Order { oldestFirst, newestFirst };
    enum Role {
        EntryIdRole = Qt::UserRole + 1,  // "entryId": the entry's UUID text
        DateRole,                        // "date": QDateTime
        TimeTextRole,                    // "timeText": "HH:mm:ss", 24 hours, local time
        LevelRole,                       // "level": "debug", "info", "notice", "error"
        CategoryRole,                    // "category"
        MessageRole,                     // "message"
    };

    LogListModel(Order order, std::size_t limit, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(entries_.size()); }
    // Adds one entry, dropping the oldest beyond the limit.
    void append(const LogEntry& entry);
    void reset(const std::vector<LogEntry>& oldestFirst);
    void clear();
    // Oldest first, whatever the display order.
    std::vector<LogEntry> entries() const;

  signals:
    void countChanged();

  private:
    Order order_;
    std::size_t limit_;
    std::deque<LogEntry> entries_;  // oldest first
};

}  // namespace mossgate
