#include "config/start_checks.h"

#include <QDir>

#include "platform/kestrom_error.h"

namespace kestrom::config {

namespace {

const QString kTitle = QStringLiteral("Kestrom");

void Tell(Ui& ui, const QString& text) {
    ui.beep();
    ui.messageBox(text, kTitle, Icon::Exclamation);
}

}  // namespace

void CheckSettingsAtStart(ConfigStore& store, Ui& ui) {
    QString copy;
    try {
        copy = store.EnsureInstalledSections();
    } catch (const KestromError&) {
        // Every reader reports a store it cannot use when it needs it.
        return;
    }
    if (!copy.isEmpty()) {
        Tell(ui, QStringLiteral("The settings file %1 was damaged. Kestrom kept what it could "
                                "read of it; every other setting is back to its default.\n\n"
                                "The damaged file is kept as %2.")
                     .arg(QDir::toNativeSeparators(store.path()), QDir::toNativeSeparators(copy)));
    }
}

}  // namespace kestrom::config
