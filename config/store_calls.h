#pragma once

#include <QString>

#include "config/config_store.h"
#include "platform/kestrom_error.h"

// How the settings procedures turn the store's thrown failures into defaults
// and statuses.
namespace kestrom::config {

// The value read, or the type's default when it cannot be.
template <typename Read>
auto Quietly(Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const KestromError&) {
        return {};
    }
}

inline QString TextOrEmpty(const ConfigStore& store, const QString& section, const QString& name,
                           int bufferSize) {
    return Quietly([&] { return store.readValue(section, name, bufferSize); });
}

// 0 when the body runs through, else the number of the error it threw.
template <typename Body>
int StatusOfRun(Body&& body) {
    try {
        body();
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

}  // namespace kestrom::config
