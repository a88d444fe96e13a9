/*
 * Gives the configuration store's own error numbers their texts and throws them as KestromError.
 */
#include "config/store_errors.h"

#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::config {

// QT_TRANSLATE_NOOP only marks a text for the translation tools, so the result here is the English
// source text.
QString ErrorDescription(int number) {
    switch (number) {
        case kNotFound:
            return QString::fromUtf8(QT_TRANSLATE_NOOP(
                "kestrom::Errors", "The configuration section or value does not exist."));
        case kMoreData:
            return QString::fromUtf8(QT_TRANSLATE_NOOP(
                "kestrom::Errors", "The configuration value is longer than its read buffer."));
        case kStoreUnreadable:
            return QString::fromUtf8(
                QT_TRANSLATE_NOOP("kestrom::Errors", "The configuration file could not be read."));
        case kStoreUnwritable:
            return QString::fromUtf8(QT_TRANSLATE_NOOP(
                "kestrom::Errors", "The configuration file could not be written."));
        default:
            // The qualification is needed: a plain ErrorDescription would find this function and
            // call itself without end.
            return kestrom::ErrorDescription(number);
    }
}

void Raise(int number) { throw KestromError(number, ErrorDescription(number)); }

}  // namespace kestrom::config
