#pragma once

#include <QString>

#include "config/secret.h"

namespace kestrom::config {

// The key file that belongs to a configuration file: "Kestrom.key" beside it.
QString KeyFilePathFor(const QString& configPath);

// What came of opening a stored password.
enum class Opening {
    Plain,      // no mark: the plain password of an earlier installation
    Opened,     // opened with this user's key
    NoKey,      // the key file is missing
    BadKey,     // the key file cannot be read or holds no key
    NotOpened,  // the key does not open it: another key, or a damaged value
    // Kept in the keyring, which
    NoKeyring,     // does not answer (none there, or gone)
    NotInKeyring,  // answers without it (removed, or a locked keyring)
};

struct OpenedPassword {
    Opening opening = Opening::Plain;
    Secret password;  // empty unless Plain or Opened
};

// Keeps passwords in the configuration file unreadable to anyone without the
// user's key file: a secret box under a random key, stored as a marked
// base64 text. The store reaches passwords through protect() and open()
// alone, so a keyring can be put in front of them.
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
    QString protect(const Secret& password) const;
    QString protect(const QString& password) const;

    OpenedPassword open(const QString& stored) const;
    // The password behind a stored text, empty when it cannot be opened.
    QString recover(const QString& stored) const;

    // A key file that holds no key is moved aside to a numbered
    // "Kestrom.key.damaged" copy, so that a new key can be made; gives the
    // copy's path, or an empty text when nothing was moved.
    QString moveUnusableKeyAside() const;

private:
    QString keyFile_;
};

}  // namespace kestrom::config
