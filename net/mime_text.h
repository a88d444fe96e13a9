#pragma once

#include <QByteArray>
#include <QString>

namespace kestrom::net {

// GMime's one-time set-up; every user of GMime calls it first.
void EnsureGMime();

// The header lines of a message, unfolded and with encoded words decoded,
// "Name: value" joined by CR LF. Error 20030 when it is no message.
QString DecodedHeaderText(const QByteArray& message);

}  // namespace kestrom::net
