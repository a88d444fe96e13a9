#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Dunmarsh"));
    QApplication::setApplicationName(QStringLiteral("Kestrom"));
    return 0;
}
