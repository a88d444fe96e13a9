#pragma once

namespace kestrom {

// Keeps this process out of core dumps, so that no password it holds ends
// up on disk: the process is made not dumpable (which a core pattern that
// pipes to a collector honours too, and which also closes it to debuggers
// of the same user) and its core size limit is 0. Called first thing at
// start; false when either could not be set.
bool DisableCoreDumps();

}  // namespace kestrom
