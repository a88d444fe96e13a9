/*
 * Shows a failure in a box: its own message if it has one, otherwise the standard error report.
 */
#include "import/import_source.h"

#include "platform/error_report.h"
#include "platform/ui.h"

namespace kestrom::import {

void ReportFailure(Ui& ui, const ImportFailure& failure) {
    if (failure.message.isEmpty()) return ReportError(ui, failure.error, failure.title);
    if (failure.beep) ui.beep();
    ui.messageBox(failure.message, failure.title, failure.icon);
}

}  // namespace kestrom::import
