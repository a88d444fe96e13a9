#pragma once

#include <QString>

namespace kestrom::config {

// The key file that belongs to a configuration file: "Kestrom.key" beside it.
QString KeyFilePathFor(const QString& configPath);

// Keeps passwords in the configuration file unreadable to anyone without the
// user's key file: a secret box under a random key, stored as a marked
// base64 text.
class CredentialProtection {
public:
    explicit CredentialProtection(QString keyFile);

    const QString& keyFile() const { return keyFile_; }

    // Whether a stored text carries the mark of a protected value.
    static bool IsProtected(const QString& stored);

    // The protected form of a password. The key file is made (mode 0600) by
    // the first call; kStoreUnwritable when it cannot be, and
    // kStoreUnreadable when a key file is there but holds no key (it is
    // never replaced: the passwords stored so far need it).
    QString protect(const QString& password) const;

    // The password behind a stored text. A text without the mark is a plain
    // password of an earlier installation and comes back as it is; a marked
    // text that cannot be opened with this user's key gives an empty text.
    QString recover(const QString& stored) const;

private:
    QString keyFile_;
};

}  // namespace kestrom::config
