/*
 * Words an error as box text and reports it through the given Ui; a KestromError is unpacked into
 * the same path.
 */
#include "platform/error_report.h"

#include <QCoreApplication>

#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom {

QString ErrorText(int number, const QString& description) {
    // One arg call fills both places, so a "%1" inside a description stays plain text.
    return QCoreApplication::translate("kestrom::Errors", "Error %1: %2")
        .arg(QString::number(number), DisplayedDescription(description));
}

void ReportError(Ui& ui, int number, const QString& description, const QString& title, Icon icon) {
    ui.beep();
    ui.messageBox(ErrorText(number, description), title, icon);
}

void ReportError(Ui& ui, const KestromError& error, const QString& title, Icon icon) {
    ReportError(ui, error.number(), error.description(), title, icon);
}

}  // namespace kestrom
