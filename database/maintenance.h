#pragma once

// The maintenance of a database file: compaction and repair. Both need the
// file to themselves.

#include <QString>

namespace kestrom::database {

// Writes a compacted copy of the file at source to target, which must not
// exist yet; the source must not be in use by anyone else.
void CompactDatabase(const QString& source, const QString& target);
// Rebuilds the indexes of the file in place and checks its integrity; a
// file still damaged afterwards fails with 3049.
void RepairDatabase(const QString& path);

}  // namespace kestrom::database
