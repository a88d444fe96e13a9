#include "config/credential_protection.h"

#include <sodium.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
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

bool LoadKey(const QString& keyFile, Key& key) {
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray data = file.read(static_cast<qint64>(key.bytes.size()) + 1);
    const bool ok = data.size() == static_cast<qsizetype>(key.bytes.size());
    if (ok) std::copy(data.begin(), data.end(), key.bytes.begin());
    sodium_memzero(data.data(), static_cast<size_t>(data.size()));
    return ok;
}

[[noreturn]] void KeyFileUnwritable() {
    throw KestromError(err::StoreUnwritable,
                       QStringLiteral("The password key file could not be written."));
}

// The user's key, made on first use. A key file that holds no key protects
// nothing any more and is replaced.
void KeyForProtect(const QString& keyFile, Key& key) {
    if (LoadKey(keyFile, key)) {
        // A key file copied with a looser mode is closed to others again.
        if (QFile::permissions(keyFile).testAnyFlags(kOthers)) {
            QFile::setPermissions(keyFile, kOwnerOnly);
        }
        return;
    }
    if (QFileInfo::exists(keyFile)) {
        QFile existing(keyFile);
        if (!existing.open(QIODevice::ReadOnly)) KeyFileUnwritable();
        existing.close();
        if (!existing.remove()) KeyFileUnwritable();
    }
    if (!QDir().mkpath(QFileInfo(keyFile).absolutePath())) KeyFileUnwritable();
    QFile file(keyFile);
    // Created with its final mode, so the key is never readable by others.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) KeyFileUnwritable();
    crypto_secretbox_keygen(key.bytes.data());
    const auto size = static_cast<qint64>(key.bytes.size());
    if (file.write(reinterpret_cast<const char*>(key.bytes.data()), size) != size ||
        !file.flush()) {
        file.close();
        file.remove();
        KeyFileUnwritable();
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
    if (!LoadKey(keyFile_, key)) return {};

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
