/*
 * Serves the desktop requests with Qt: clipboard text, opening an address with its default
 * handler, and showing a file in the file manager. revealFile asks org.freedesktop.FileManager1 on
 * the session bus to show the file, and opens its parent folder instead when there is no bus or
 * the call ends in an error.
 */
#include "app/LinuxDesktopServices.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace mossgate {

void LinuxDesktopServices::copyText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Nothing is copied when Qt gives no clipboard.
    if (!clipboard) return;
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

void LinuxDesktopServices::openURL(const std::string& address) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

void LinuxDesktopServices::revealFile(const std::filesystem::path& file) {
    const QUrl fileURL = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    const QUrl folderURL = QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string()));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folderURL);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id; the empty string passes none.
    call << QStringList{fileURL.toString()} << QString();
    // Asynchronous: a file manager that is slow to start must not hold the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folderURL](QDBusPendingCallWatcher* w) {
        if (w->isError()) QDesktopServices::openUrl(folderURL);
        // deleteLater frees the watcher after its finished signal has been delivered, not while it
        // is still running.
        w->deleteLater();
    });
}

}  // namespace mossgate
