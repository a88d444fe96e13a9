#include <QApplication>
#include <QCommandLineParser>

#include "app/application.h"
#include "pictures/pictures.h"
#include "platform/core_dumps.h"
#include "platform/translations.h"

namespace {

void Describe(QCoreApplication& app, QCommandLineParser& options) {
    app.setOrganizationName(QStringLiteral("Dunmarsh"));
    app.setApplicationName(QStringLiteral("Kestrom"));
    app.setApplicationVersion(QStringLiteral(KESTROM_VERSION));
    options.setApplicationDescription(
        QStringLiteral("Build e-mail mailing lists and send messages to them."));
    options.addHelpOption();
    options.addVersionOption();
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything can hold a password.
    kestrom::DisableCoreDumps();
    // --help and --version answer before the window system is reached, so
    // they work in a terminal without a display.
    {
        QCoreApplication probe(argc, argv);
        QCommandLineParser options;
        Describe(probe, options);
        if (options.parse(QCoreApplication::arguments())) {
            if (options.isSet(QStringLiteral("help"))) options.showHelp();
            if (options.isSet(QStringLiteral("version"))) options.showVersion();
        }
    }
    QApplication app(argc, argv);
    kestrom::InstallTranslations(app, QLocale::system(), kestrom::ProgramTranslations());
    QCommandLineParser options;
    Describe(app, options);
    options.process(app);  // what is left once Qt took its own options
    // The desktop entry and the icon of the installed program.
    QApplication::setDesktopFileName(QStringLiteral("org.dunmarsh.Kestrom"));
    QApplication::setWindowIcon(kestrom::pictures::Icon(QStringLiteral("kestrom"), QSize(64, 64)));
    kestrom::app::Application kestrom;
    kestrom.start();
    return QApplication::exec();
}
