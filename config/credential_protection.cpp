#include "config/credential_protection.h"

#include <sodium.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>

#include "config/damaged_copies.h"
#include "config/store_errors.h"
#include "platform/kestrom_error.h"

namespace kestrom::config {

namespace {

const QString kMark = QStringLiteral("sodium:");
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

enum class Loaded { Key, Missing, Unreadable, WrongSize };

// Reads the key into locked memory; a key file with a looser mode is closed
// to others again.
Loaded LoadKey(const QString& keyFile, Secret& key) {
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return QFileInfo::exists(keyFile) ? Loaded::Unreadable : Loaded::Missing;
    }
    if (QFile::permissions(keyFile).testAnyFlags(kOthers)) {
        QFile::setPermissions(keyFile, kOwnerOnly);
    }
    // One byte more than a key tells a longer file from a key.
    Secret read(kKeySize + 1);
    const qint64 got =
        file.read(reinterpret_cast<char*>(read.data()), static_cast<qint64>(read.size()));
    if (got != static_cast<qint64>(kKeySize))
        return got < 0 ? Loaded::Unreadable : Loaded::WrongSize;
    read.truncate(kKeySize);
    key = std::move(read);
    return Loaded::Key;
}

[[noreturn]] void KeyFileUnwritable() {
    throw KestromError(kStoreUnwritable,
                       QCoreApplication::translate("kestrom::config::Messages",
                                                   "The password key file could not be written."));
}

// Makes the key file once: the key goes into a file of its own, which is
// then linked under the key file's name only if no key file is there. A
// program saving at the same moment either made the key first, and its key
// is used, or finds this one.
void CreateKeyFile(const QString& keyFile) {
    if (!QDir().mkpath(QFileInfo(keyFile).absolutePath())) KeyFileUnwritable();
    Secret fresh(kKeySize);
    crypto_secretbox_keygen(fresh.data());
    QTemporaryFile temporary(keyFile + QStringLiteral(".XXXXXX"));
    // Created with its final mode, so the key is never readable by others.
    if (!temporary.open()) KeyFileUnwritable();
    temporary.setPermissions(kOwnerOnly);
    const auto size = static_cast<qint64>(fresh.size());
    if (temporary.write(reinterpret_cast<const char*>(fresh.data()), size) != size ||
        !temporary.flush() || ::fsync(temporary.handle()) != 0) {
        KeyFileUnwritable();
    }
    if (::link(QFile::encodeName(temporary.fileName()).constData(),
               QFile::encodeName(keyFile).constData()) != 0 &&
        errno != EEXIST) {
        KeyFileUnwritable();
    }
}

// The user's key, made on first use. A key file that is there is never
// replaced: every password stored so far needs it.
Secret KeyForProtect(const QString& keyFile) {
    Secret key;
    Loaded loaded = LoadKey(keyFile, key);
    if (loaded == Loaded::Missing) {
        CreateKeyFile(keyFile);
        loaded = LoadKey(keyFile, key);
    }
    if (loaded != Loaded::Key) {
        throw KestromError(
            kStoreUnreadable,
            QCoreApplication::translate("kestrom::config::Messages", "The password key file ") +
                keyFile +
                QCoreApplication::translate("kestrom::config::Messages",
                                            " cannot be read, so no password can be saved."));
    }
    return key;
}

}  // namespace

QString KeyFilePathFor(const QString& configPath) {
    return QFileInfo(configPath).absolutePath() + QStringLiteral("/Kestrom.key");
}

CredentialProtection::CredentialProtection(QString keyFile) : keyFile_(std::move(keyFile)) {}

bool CredentialProtection::IsProtected(const QString& stored) { return stored.startsWith(kMark); }

QString CredentialProtection::protect(const Secret& password) const {
    if (!SodiumReady()) KeyFileUnwritable();
    const Secret key = KeyForProtect(keyFile_);
    QByteArray box(static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                          password.size()),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, password.data(),
                          static_cast<unsigned long long>(password.size()), nonce, key.data());
    return kMark + QString::fromLatin1(box.toBase64());
}

QString CredentialProtection::protect(const QString& password) const {
    return protect(Secret::FromText(password));
}

OpenedPassword CredentialProtection::open(const QString& stored) const {
    OpenedPassword result;
    if (!IsProtected(stored)) {
        result.password = Secret::FromText(stored);
        return result;
    }
    Secret key;
    switch (LoadKey(keyFile_, key)) {
        case Loaded::Key:
            break;
        case Loaded::Missing:
            result.opening = Opening::NoKey;
            return result;
        case Loaded::Unreadable:
        case Loaded::WrongSize:
            result.opening = Opening::BadKey;
            return result;
    }
    result.opening = Opening::NotOpened;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMark.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!SodiumReady() || !decoded || decoded.decoded.size() < overhead) return result;

    const auto* nonce = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
    const auto cipherSize = decoded.decoded.size() - crypto_secretbox_NONCEBYTES;
    Secret plain(static_cast<std::size_t>(cipherSize - crypto_secretbox_MACBYTES));
    // A password of no characters still needs room to be opened into.
    unsigned char none = 0;
    if (crypto_secretbox_open_easy(
            plain.isEmpty() ? &none : plain.data(), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(cipherSize), nonce, key.data()) != 0) {
        return result;
    }
    result.opening = Opening::Opened;
    result.password = std::move(plain);
    return result;
}

QString CredentialProtection::recover(const QString& stored) const {
    return open(stored).password.text();
}

QString CredentialProtection::moveUnusableKeyAside() const {
    Secret key;
    if (LoadKey(keyFile_, key) != Loaded::WrongSize) return {};
    return MoveAside(keyFile_);
}

}  // namespace kestrom::config
