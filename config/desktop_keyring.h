#pragma once

#include <QString>
#include <chrono>

#include "config/keyring.h"

namespace kestrom::config {

// The desktop's Secret Service (or KWallet) through QtKeychain. QtKeychain
// answers only through signals, while the store's readers need the value at
// once: its jobs run on a thread of their own and each call waits for its
// answer at most the bound, without an event loop of its own. While a job
// that ran out of time is still pending, every call answers NoAnswer at
// once, since QtKeychain runs its jobs one after the other.
class DesktopKeyring : public Keyring {
public:
    explicit DesktopKeyring(QString service = QStringLiteral("Kestrom"),
                            std::chrono::milliseconds bound = std::chrono::seconds(3));

    Answer read(const QString& entry, Secret& password) override;
    Answer write(const QString& entry, const Secret& password) override;
    Answer remove(const QString& entry) override;

private:
    QString service_;
    std::chrono::milliseconds bound_;
};

}  // namespace kestrom::config
