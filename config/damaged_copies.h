#pragma once

#include <QString>

namespace kestrom::config {

// A file the program cannot use is kept beside it under the first free name
// of "<file>.damaged", "<file>.damaged.2", ...: an earlier copy may hold what
// the user still needs, so none is ever replaced. Each gives the copy's
// path, or an empty text when no copy could be made.

// The file stays where it is.
QString CopyAside(const QString& path);
// The file itself moves to the copy's name.
QString MoveAside(const QString& path);

}  // namespace kestrom::config
