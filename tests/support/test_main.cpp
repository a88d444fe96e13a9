// Each test executable runs in its own temporary home: configuration, data
// and runtime folders point below it, and windows use the offscreen platform.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifdef KESTROM_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    const QString root = home.path();
    for (const char* sub : {"config", "data", "runtime"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toUtf8());
    // A test may name the offscreen platform's screens (a configfile).
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(u"offscreen")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("Dunmarsh"));
    TestApplication::setApplicationName(QStringLiteral("Kestrom"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
