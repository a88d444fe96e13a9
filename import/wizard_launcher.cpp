/*
 * Keeps at most one import wizard open and supplies it with its import sources. Show either brings
 * the open wizard forward or builds a new one with sources from the factory. wizard_ is a
 * QPointer, so it turns null by itself once the wizard is destroyed, and the next Show then starts
 * afresh.
 */
#include "import/wizard_launcher.h"

#include "database/list_database.h"
#include "import/ldap_import_source.h"
#include "import/news_session.h"
#include "import/odbc_import_source.h"
#include "import/text_file_import.h"
#include "net/nntp_client.h"
#include "platform/main_window_link.h"

namespace kestrom::import {

ImportWizardLauncher::ImportWizardLauncher(ImportContext context, SourceFactory sources)
    : context_(context), sources_(std::move(sources)) {}

ImportWizardLauncher::~ImportWizardLauncher() { Close(); }

frmImport& ImportWizardLauncher::Show() {
    // showNormal also restores a minimised window, which raise alone would not do.
    if (wizard_) {
        wizard_->showNormal();
        wizard_->raise();
        wizard_->activateWindow();
        return *wizard_;
    }
    Ui& ui = context_.ports.ui;
    QWidget* main = context_.main.mainWindow();
    ui.setPointer(main, Pointer::Hourglass);
    // An empty factory is allowed and gives the wizard an empty set of sources.
    wizard_ = new frmImport(context_, sources_ ? sources_(context_) : ImportSources{});
    wizard_->show();
    ui.setPointer(main, Pointer::Default);
    return *wizard_;
}

void ImportWizardLauncher::Close() {
    if (wizard_) wizard_->close();
}

ImportSources ImportWizardLauncher::StandardImportSources(const ImportContext& context) {
    // Each call builds new sources, so no two wizards share one.
    ImportSources sources;
    Ui& ui = context.ports.ui;
    sources.news =
        std::make_unique<NewsSession>(context.dbs, ui, std::make_unique<net::NntpClient>());
    sources.dataSource = std::make_unique<OdbcImportSource>(context.dbs.workspace, ui);
    sources.directory = std::make_unique<LdapImportSource>(context.dbs.workspace);
    sources.textFile = std::make_unique<TextFileImport>(context.dbs.workspace);
    return sources;
}

}  // namespace kestrom::import
