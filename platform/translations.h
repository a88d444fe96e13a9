#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace kestrom {

// Installs Qt's own translation and the program's, from `folder`, for the
// first of the locale's languages that has one; English needs neither.
// The translators belong to `app`. Returns whether ours was found.
bool InstallTranslations(QCoreApplication& app, const QLocale& locale, const QString& folder);

// Where the program keeps its translations.
inline QString ProgramTranslations() { return QStringLiteral(":/i18n"); }

}  // namespace kestrom
