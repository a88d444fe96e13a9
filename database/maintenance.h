#pragma once

// The maintenance of a database file: compaction and repair. Both need the
// file to themselves.

#include <QString>
#include <functional>

namespace kestrom::database {

// Writes a compacted copy of the file beside it and puts the copy in its
// place in one rename, holding the file exclusively from start to end; the
// file must not be in use by anyone else. copied runs once the copy is
// whole, before the rename. A copy left by an interrupted run is removed
// when the file itself is whole; otherwise it stays and the compaction
// fails with 3204.
void CompactDatabase(const QString& path, const QString& copy,
                     const std::function<void()>& copied = {});
// Rebuilds the indexes of the file in place and checks its integrity; a
// file still damaged afterwards fails with 3049.
void RepairDatabase(const QString& path);

}  // namespace kestrom::database
