#pragma once

// The working copy of the configuration as the screens see it: one property per member, edited in
// place by the screens. Every change that alters the value emits `edited`, on which the state
// saves (nothing is written while no address is configured).

#include <QDateTime>
#include <QObject>
#include <QString>

#include "core/AppConfig.hpp"

namespace mossgate {

class SafetySettingsModel;

class AppConfigModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString imapHost READ imapHost NOTIFY changed)
    Q_PROPERTY(qint64 imapPort READ imapPort NOTIFY changed)
    Q_PROPERTY(mossgate::SafetySettingsModel* safety READ safety CONSTANT)
    // Invalid while no test was recorded.
    Q_PROPERTY(QDateTime lastConnectionTestDate READ lastConnectionTestDate NOTIFY changed)
    // The same date in the system locale's medium date and short time; empty while none.
    Q_PROPERTY(QString lastConnectionTestDateText READ lastConnectionTestDateText NOTIFY changed)
    Q_PROPERTY(bool hasLastConnectionTestSuccess READ hasLastConnectionTestSuccess NOTIFY changed)
    Q_PROPERTY(bool lastConnectionTestSuccess READ lastConnectionTestSuccess NOTIFY changed)

  public:
    explicit AppConfigModel(AppConfig initial, QObject* parent = nullptr);

    const AppConfig& value() const { return value_; }
    // Replaces the whole value; emits changed (and edited when it differs).
    void setValue(const AppConfig& value);

    QString email() const;
    void setEmail(const QString& email);
    QString imapHost() const;
    qint64 imapPort() const { return value_.imapPort; }
    SafetySettingsModel* safety() const { return safety_; }
    QDateTime lastConnectionTestDate() const;
    QString lastConnectionTestDateText() const;
    bool hasLastConnectionTestSuccess() const { return value_.lastConnectionTestSuccess.has_value(); }
    bool lastConnectionTestSuccess() const { return value_.lastConnectionTestSuccess.value_or(false); }

  signals:
    void changed();
    // A change of the value (not emitted when a write leaves it as it was).
    void edited();

  private:
    friend class SafetySettingsModel;
    void update(const AppConfig& next);

    AppConfig value_;
    SafetySettingsModel* safety_;
};

class SafetySettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly NOTIFY changed)
    Q_PROPERTY(qint64 maxFetch READ maxFetch WRITE setMaxFetch NOTIFY changed)
    Q_PROPERTY(bool allowTrash READ allowTrash WRITE setAllowTrash NOTIFY changed)
    Q_PROPERTY(bool allowMove READ allowMove WRITE setAllowMove NOTIFY changed)
    Q_PROPERTY(bool allowMarkRead READ allowMarkRead WRITE setAllowMarkRead NOTIFY changed)
    Q_PROPERTY(qint64 maxBodyChars READ maxBodyChars WRITE setMaxBodyChars NOTIFY changed)
    Q_PROPERTY(qint64 maxMessagesPerCall READ maxMessagesPerCall WRITE setMaxMessagesPerCall NOTIFY changed)
    Q_PROPERTY(bool blockAuthCodeBodies READ blockAuthCodeBodies WRITE setBlockAuthCodeBodies NOTIFY changed)
    Q_PROPERTY(bool allowCopyMoveFallback READ allowCopyMoveFallback WRITE setAllowCopyMoveFallback NOTIFY changed)

  public:
    explicit SafetySettingsModel(AppConfigModel& config);

    bool readOnly() const { return s().readOnly; }
    qint64 maxFetch() const { return s().maxFetch; }
    bool allowTrash() const { return s().allowTrash; }
    bool allowMove() const { return s().allowMove; }
    bool allowMarkRead() const { return s().allowMarkRead; }
    qint64 maxBodyChars() const { return s().maxBodyChars; }
    qint64 maxMessagesPerCall() const { return s().maxMessagesPerCall; }
    bool blockAuthCodeBodies() const { return s().blockAuthCodeBodies; }
    bool allowCopyMoveFallback() const { return s().allowCopyMoveFallback; }

    void setReadOnly(bool v);
    void setMaxFetch(qint64 v);
    void setAllowTrash(bool v);
    void setAllowMove(bool v);
    void setAllowMarkRead(bool v);
    void setMaxBodyChars(qint64 v);
    void setMaxMessagesPerCall(qint64 v);
    void setBlockAuthCodeBodies(bool v);
    void setAllowCopyMoveFallback(bool v);

  signals:
    void changed();

  private:
    const SafetySettings& s() const { return config_.value_.safety; }
    AppConfigModel& config_;
};

}  // namespace mossgate
