#pragma once

// The stand-in desktop portal (PortalStandIn.cpp) as a child process on the test's session bus.
//
//   PortalStandInProcess portal;
//   ASSERT_TRUE(portal.start({"1"}));        // prefers dark; "--old", "--late MS" before the value
//   portal.set(2);                           // now light, announced with SettingChanged
//   portal.stop();                           // gone from the bus

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include "app/AppStateTestSupport.hpp"

namespace mossgate::testing {

class PortalStandInProcess {
  public:
    ~PortalStandInProcess() { stop(); }

    // Starts it and waits until it owns the portal's name; false when it did not come up.
    bool start(const QStringList& arguments) {
        stop();
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(MOSSGATE_PORTAL_STANDIN), arguments);
        if (!process_.waitForStarted(10000)) return false;
        QByteArray said;
        QElapsedTimer clock;
        clock.start();
        while (!said.contains("ready\n")) {
            if (clock.elapsed() > 10000 || process_.state() != QProcess::Running) return false;
            if (process_.waitForReadyRead(100)) said += process_.readAll();
        }
        return true;
    }

    void set(uint value) {
        process_.write(QByteArray::number(value) + '\n');
        process_.waitForBytesWritten(5000);
    }

    // Ends it (it ends with its input) and waits until the bus has let its name go.
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        if (bus)
            waitUntil(
                [&] { return !bus->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")).value(); });
    }

  private:
    QProcess process_;
};

}  // namespace mossgate::testing
