#include "import/wizard_launcher.h"

#include "import/news_import.h"
#include "import/odbc_import_source.h"
#include "import/text_file_import.h"
#include "platform/main_window_link.h"

namespace kestrom::import {

ImportWizardLauncher::ImportWizardLauncher(ImportContext context, SourceFactory sources)
    : context_(context), sources_(std::move(sources)) {}

ImportWizardLauncher::~ImportWizardLauncher() { Close(); }

frmImport& ImportWizardLauncher::Show() {
    if (wizard_) {
        wizard_->showNormal();
        wizard_->raise();
        wizard_->activateWindow();
        return *wizard_;
    }
    Ui& ui = context_.ports.ui;
    QWidget* main = context_.main.mainWindow();
    ui.setPointer(main, Pointer::Hourglass);
    wizard_ = new frmImport(context_, sources_ ? sources_() : ImportSources{});
    wizard_->show();
    ui.setPointer(main, Pointer::Default);
    return *wizard_;
}

void ImportWizardLauncher::Close() {
    if (wizard_) wizard_->close();
}

ImportSources ImportWizardLauncher::StandardImportSources() {
    ImportSources sources;
    sources[kInternetNews] = std::make_unique<NewsImportSource>();
    sources[kExternalDataSource] = std::make_unique<OdbcImportSource>();
    sources[kTextFile] = std::make_unique<TextFileSource>();
    return sources;
}

}  // namespace kestrom::import
