#include <QApplication>

#include "app/application.h"
#include "pictures/pictures.h"
#include "platform/core_dumps.h"

int main(int argc, char** argv) {
    // Before anything can hold a password.
    kestrom::DisableCoreDumps();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Dunmarsh"));
    QApplication::setApplicationName(QStringLiteral("Kestrom"));
    // The desktop entry and the icon of the installed program.
    QApplication::setDesktopFileName(QStringLiteral("kestrom"));
    QApplication::setWindowIcon(kestrom::pictures::Icon(QStringLiteral("kestrom"), QSize(64, 64)));
    kestrom::app::Application kestrom;
    if (!kestrom.start()) return 0;
    return QApplication::exec();
}
