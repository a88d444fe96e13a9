#pragma once

#include <QString>

#include "config/secret.h"

namespace kestrom::config {

// A desktop keyring that keeps passwords under entry names of ours. Every
// call answers within a bound; a keyring that does not answer (none there,
// locked, gone) is told apart from an entry it does not hold.
class Keyring {
public:
    enum class Answer { Done, NotFound, NoAnswer };

    virtual ~Keyring() = default;
    virtual Answer read(const QString& entry, Secret& password) = 0;
    virtual Answer write(const QString& entry, const Secret& password) = 0;
    virtual Answer remove(const QString& entry) = 0;
};

}  // namespace kestrom::config
