/*
 * Turns a failed mail connection into the error number and text the user sees. The host goes into
 * the text only for a name that cannot be resolved; most other cases pass on the stream's own
 * detail.
 */
#include "net/net_errors.h"

#include <QCoreApplication>

#include "platform/error_catalogue.h"

namespace kestrom::net {

KestromError MailStreamError(StreamFailure failure, const QString& detail, const QString& host) {
    switch (failure) {
        case StreamFailure::HostNotFound:
            return KestromError(
                err::HostNotFound,
                QCoreApplication::translate("kestrom::net::Messages", "The host name ") + host +
                    QCoreApplication::translate("kestrom::net::Messages", " cannot be resolved."));
        // The catalogue's text stands alone here; the detail is dropped.
        case StreamFailure::ConnectionRefused:
            return KestromError(err::ConnectionRefused, ErrorDescription(err::ConnectionRefused));
        // Leaves the switch for the last return, which also catches a value outside the listed
        // cases.
        case StreamFailure::NetworkFailed:
            break;
        case StreamFailure::TrustFileUnusable:
            return KestromError(err::FileAccess, detail);
        case StreamFailure::NoTlsLibrary:
        case StreamFailure::TlsFailed:
            return KestromError(err::TlsFailed, ErrorDescription(err::TlsFailed) + u' ' + detail);
        case StreamFailure::CertificateRejected:
            return KestromError(err::CertificateRejected,
                                ErrorDescription(err::CertificateRejected) + u' ' + detail);
    }
    return KestromError(err::NetworkUnreachable, detail);
}

}  // namespace kestrom::net
