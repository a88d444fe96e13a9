#pragma once

#include <QString>

namespace kestrom::import {

// The figures of the import wizard's results page; the window shows them.
struct ImportCounters {
    int addressesFound = 0;      // "Addresses found"
    int duplicateOrIllegal = 0;  // "Duplicate/illegal addresses"
    int totalImported = 0;       // "Total addresses imported"
};

// "Duplicates percentage (%)": duplicate or illegal over found, times 100,
// as "0.00". With nothing found yet it is "0.00" when nothing was refused
// either and "100.00" once something was: every candidate so far was refused.
QString DuplicatesPercentage(const ImportCounters& counters);

}  // namespace kestrom::import
