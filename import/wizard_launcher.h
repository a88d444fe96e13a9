#pragma once

#include <QPointer>
#include <functional>

#include "import/import_wizard.h"

namespace kestrom::import {

// Opens the Mail List Import Wizard for the main window, one at a time.
class ImportWizardLauncher {
public:
    // Builds the sources of each new wizard.
    using SourceFactory = std::function<ImportSources(const ImportContext& context)>;

    explicit ImportWizardLauncher(ImportContext context,
                                  SourceFactory sources = StandardImportSources);
    ~ImportWizardLauncher();
    ImportWizardLauncher(const ImportWizardLauncher&) = delete;
    ImportWizardLauncher& operator=(const ImportWizardLauncher&) = delete;

    // Opens the wizard centred over the main window, or brings the open one
    // to the front.
    frmImport& Show();
    // The open wizard; nullptr when none is open.
    frmImport* wizard() const { return wizard_.data(); }
    // An open wizard runs an import, a download or a harvest.
    bool importRunning() const { return wizard_ && wizard_->importRunning(); }
    // Closes an open wizard as its Cancel button would, so that nothing is
    // left open when the main window closes the databases.
    void Close();

    // The sources of every import built so far.
    static ImportSources StandardImportSources(const ImportContext& context);

private:
    ImportContext context_;
    SourceFactory sources_;
    QPointer<frmImport> wizard_;
};

}  // namespace kestrom::import
