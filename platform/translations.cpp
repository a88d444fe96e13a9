/*
 * Loads translation files into translators owned by the application and installs those that load.
 */
#include "platform/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kestrom {

namespace {

bool Install(QCoreApplication& app, const QLocale& locale, const QString& name,
             const QString& folder) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(locale, name, QStringLiteral("_"), folder)) {
        // Without this a failed translator would stay a child of the application until it ends.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace

bool InstallTranslations(QCoreApplication& app, const QLocale& locale, const QString& folder) {
    Install(app, locale, QStringLiteral("qtbase"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Installed last, so Qt asks it first; only its result is returned.
    return Install(app, locale, QStringLiteral("kestrom"), folder);
}

}  // namespace kestrom
