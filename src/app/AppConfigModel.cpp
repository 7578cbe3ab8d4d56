/*
 * Wraps an AppConfig value for Qt. Each setter copies the whole value, changes one field and
 * passes it to update, which stores it and signals only when something differs.
 * SafetySettingsModel is a child object that edits the same value through its parent.
 */
#include "app/AppConfigModel.hpp"

#include "app/SystemDateFormat.hpp"

namespace mossgate {

AppConfigModel::AppConfigModel(AppConfig initial, QObject* parent)
    : QObject(parent), value_(std::move(initial)), safety_(new SafetySettingsModel(*this)) {}

void AppConfigModel::setValue(const AppConfig& value) {
    update(value);
}

void AppConfigModel::update(const AppConfig& next) {
    // Equal values return early, so setting a field to its current value emits nothing.
    if (next == value_) return;
    value_ = next;
    // The value is stored before any signal, so handlers reading either model see the new
    // configuration.
    emit changed();
    emit safety_->changed();
    emit edited();
}

QString AppConfigModel::email() const {
    return QString::fromStdString(value_.email);
}

void AppConfigModel::setEmail(const QString& email) {
    AppConfig next = value_;
    next.email = email.toStdString();
    update(next);
}

QString AppConfigModel::imapHost() const {
    return QString::fromStdString(value_.imapHost);
}

QDateTime AppConfigModel::lastConnectionTestDate() const {
    // With no test recorded this returns an invalid QDateTime; otherwise the time point is cut to
    // whole milliseconds since the epoch.
    if (!value_.lastConnectionTestDate) return {};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        value_.lastConnectionTestDate->time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count());
}

QString AppConfigModel::lastConnectionTestDateText() const {
    return systemMediumDateShortTime(lastConnectionTestDate());
}

SafetySettingsModel::SafetySettingsModel(AppConfigModel& config) : QObject(&config), config_(config) {}

// Generated setters go through update, so safety fields get the same equality check and signals.
#define MOSSGATE_SAFETY_SETTER(Setter, Type, member) \
    void SafetySettingsModel::Setter(Type v) {        \
        AppConfig next = config_.value_;              \
        next.safety.member = v;                       \
        config_.update(next);                         \
    }

MOSSGATE_SAFETY_SETTER(setReadOnly, bool, readOnly)
MOSSGATE_SAFETY_SETTER(setMaxFetch, qint64, maxFetch)
MOSSGATE_SAFETY_SETTER(setAllowTrash, bool, allowTrash)
MOSSGATE_SAFETY_SETTER(setAllowMove, bool, allowMove)
MOSSGATE_SAFETY_SETTER(setAllowMarkRead, bool, allowMarkRead)
MOSSGATE_SAFETY_SETTER(setMaxBodyChars, qint64, maxBodyChars)
MOSSGATE_SAFETY_SETTER(setMaxMessagesPerCall, qint64, maxMessagesPerCall)
MOSSGATE_SAFETY_SETTER(setBlockAuthCodeBodies, bool, blockAuthCodeBodies)
MOSSGATE_SAFETY_SETTER(setAllowCopyMoveFallback, bool, allowCopyMoveFallback)

#undef MOSSGATE_SAFETY_SETTER

}  // namespace mossgate
