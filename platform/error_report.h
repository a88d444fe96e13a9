#pragma once

#include <QString>

#include "platform/ui.h"

namespace kestrom {

class KestromError;

// The standard error report: a beep, then "Error <number>: <description>"
// in a box with the given title and icon.
void ReportError(Ui& ui, int number, const QString& description, const QString& title,
                 Icon icon = Icon::Exclamation);
void ReportError(Ui& ui, const KestromError& error, const QString& title,
                 Icon icon = Icon::Exclamation);

// The text of the standard error box.
QString ErrorText(int number, const QString& description);

}  // namespace kestrom
