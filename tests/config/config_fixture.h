#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include "config/config_store.h"
#include "platform/kestrom_error.h"

namespace kestrom::config::test {

// A configuration file of its own in a temporary folder.
class ConfigFixture : public ::testing::Test {
protected:
    // Stores a value exactly as given, as an earlier installation or another
    // program would, without the store's trimming.
    void plant(const QString& key, const QVariant& value) const {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    // The value under a key as the file holds it; invalid when missing.
    QVariant stored(const QString& key) const {
        return QSettings(path, QSettings::IniFormat).value(key);
    }

    QByteArray fileBytes() const { return ReadAll(path); }

    static QByteArray ReadAll(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void WriteAll(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // Permission bits do not stop the superuser.
    static bool RunningAsRoot() { return geteuid() == 0; }

    // The temporary folder closed to writing while it lives.
    class ReadOnlyFolder {
    public:
        explicit ReadOnlyFolder(QString folder) : folder_(std::move(folder)) {
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
        }
        ~ReadOnlyFolder() {
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        ReadOnlyFolder(const ReadOnlyFolder&) = delete;
        ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    private:
        QString folder_;
    };

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Kestrom.conf"));
    ConfigStore store{path};
};

// Runs the body and gives the error number it threw, 0 when none.
template <typename Body>
int ErrorOf(Body&& body) {
    try {
        body();
        return 0;
    } catch (const KestromError& e) {
        return e.number();
    }
}

inline QString Chars(int count, char16_t c = u'x') { return QString(count, QChar(c)); }

}  // namespace kestrom::config::test
