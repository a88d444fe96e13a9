#include "config/credential_protection.h"

#include <sodium.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <array>
#include <cerrno>
#include <optional>

#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::config {

namespace {

const QString kMark = QStringLiteral("sodium:");
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Wiped when it goes out of scope.
struct Key {
    std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes{};
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

enum class Loaded { Key, Missing, Unusable };

// Reads the key; a key file with a looser mode is closed to others again.
Loaded LoadKey(const QString& keyFile, Key& key) {
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return QFileInfo::exists(keyFile) ? Loaded::Unusable : Loaded::Missing;
    }
    if (QFile::permissions(keyFile).testAnyFlags(kOthers)) {
        QFile::setPermissions(keyFile, kOwnerOnly);
    }
    QByteArray data = file.read(static_cast<qint64>(key.bytes.size()) + 1);
    const bool ok = data.size() == static_cast<qsizetype>(key.bytes.size());
    if (ok) std::copy(data.begin(), data.end(), key.bytes.begin());
    sodium_memzero(data.data(), static_cast<size_t>(data.size()));
    return ok ? Loaded::Key : Loaded::Unusable;
}

[[noreturn]] void KeyFileUnwritable() {
    throw KestromError(kStoreUnwritable,
                       QStringLiteral("The password key file could not be written."));
}

// Makes the key file once: the key goes into a file of its own, which is
// then linked under the key file's name only if no key file is there. A
// program saving at the same moment either made the key first, and its key
// is used, or finds this one.
void CreateKeyFile(const QString& keyFile) {
    if (!QDir().mkpath(QFileInfo(keyFile).absolutePath())) KeyFileUnwritable();
    Key fresh;
    crypto_secretbox_keygen(fresh.bytes.data());
    QTemporaryFile temporary(keyFile + QStringLiteral(".XXXXXX"));
    // Created with its final mode, so the key is never readable by others.
    if (!temporary.open()) KeyFileUnwritable();
    temporary.setPermissions(kOwnerOnly);
    const auto size = static_cast<qint64>(fresh.bytes.size());
    if (temporary.write(reinterpret_cast<const char*>(fresh.bytes.data()), size) != size ||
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
void KeyForProtect(const QString& keyFile, Key& key) {
    Loaded loaded = LoadKey(keyFile, key);
    if (loaded == Loaded::Missing) {
        CreateKeyFile(keyFile);
        loaded = LoadKey(keyFile, key);
    }
    if (loaded != Loaded::Key) {
        throw KestromError(kStoreUnreadable,
                           QStringLiteral("The password key file ") + keyFile +
                               QStringLiteral(" cannot be read, so no password can be saved."));
    }
}

}  // namespace

QString KeyFilePathFor(const QString& configPath) {
    return QFileInfo(configPath).absolutePath() + QStringLiteral("/Kestrom.key");
}

CredentialProtection::CredentialProtection(QString keyFile) : keyFile_(std::move(keyFile)) {}

bool CredentialProtection::IsProtected(const QString& stored) { return stored.startsWith(kMark); }

QString CredentialProtection::protect(const QString& password) const {
    if (!SodiumReady()) KeyFileUnwritable();
    Key key;
    KeyForProtect(keyFile_, key);

    QByteArray plain = password.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce, key.bytes.data());
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return kMark + QString::fromLatin1(box.toBase64());
}

QString CredentialProtection::recover(const QString& stored) const {
    if (!IsProtected(stored)) return stored;
    if (!SodiumReady()) return {};
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMark.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!decoded || decoded.decoded.size() < overhead) return {};
    Key key;
    if (LoadKey(keyFile_, key) != Loaded::Key) return {};

    const auto* nonce = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
    const auto cipherSize = decoded.decoded.size() - crypto_secretbox_NONCEBYTES;
    std::vector<unsigned char> plain(static_cast<size_t>(cipherSize - crypto_secretbox_MACBYTES) +
                                     1);
    if (crypto_secretbox_open_easy(plain.data(), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherSize), nonce,
                                   key.bytes.data()) != 0) {
        return {};
    }
    const QString password = QString::fromUtf8(reinterpret_cast<const char*>(plain.data()),
                                               static_cast<qsizetype>(plain.size() - 1));
    sodium_memzero(plain.data(), plain.size());
    return password;
}

}  // namespace kestrom::config
