#include "import/import_counters.h"

namespace kestrom::import {

QString DuplicatesPercentage(const ImportCounters& counters) {
    const qint64 refused = counters.duplicateOrIllegal;
    const qint64 found = counters.addressesFound;
    qint64 hundredths;
    if (found > 0) {
        // Whole numbers, so that a half is always rounded up, as the format does.
        hundredths = (refused * 20000 + found) / (2 * found);
    } else {
        hundredths = refused > 0 ? 10000 : 0;
    }
    return QString::number(hundredths / 100) + u'.' +
           QString::number(hundredths % 100).rightJustified(2, u'0');
}

}  // namespace kestrom::import
