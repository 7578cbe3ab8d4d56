/*
 * Carries out the desktop side of DesktopServices with Qt: copying text to the clipboard, opening
 * web addresses in the default browser, and showing a file in the file manager over D-Bus, or else
 * opening its folder.
 */
#include "app/ui/QtDesktopServices.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace mossgate {

void QtDesktopServices::copyText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

void QtDesktopServices::openURL(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    // Only strictly parsed http or https addresses are opened; an empty, malformed or other-scheme
    // address is dropped without notice.
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http")) return;
    QDesktopServices::openUrl(url);
}

void QtDesktopServices::revealFile(const std::filesystem::path& file) {
    const QUrl fileURL = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, sent here as an empty string.
    call << QStringList{fileURL.toString()} << QString();
    // Asynchronous, so a slow file manager never holds the window; without one on the bus, the
    // folder is opened with whatever handles folders.
    const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string()));
    // Parented to the application so the watcher outlives this call until the reply or the 3000 ms
    // time-out; the handler deletes it.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 3000), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* w) {
        // Any error reply, a time-out or no FileManager1 service included, falls back to opening
        // the parent folder.
        if (w->isError()) QDesktopServices::openUrl(folder);
        w->deleteLater();
    });
}

}  // namespace mossgate
