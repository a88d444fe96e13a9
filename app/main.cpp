#include <QApplication>

#include "app/application.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Dunmarsh"));
    QApplication::setApplicationName(QStringLiteral("Kestrom"));
    kestrom::app::Application kestrom;
    if (!kestrom.start()) return 0;
    return QApplication::exec();
}
