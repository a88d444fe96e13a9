#pragma once

#include <QDialog>
#include <array>

#include "export/export_run.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace kestrom {
class Clock;
class MainWindowLink;
class Ui;
}  // namespace kestrom

namespace kestrom::database {
struct Databases;
}  // namespace kestrom::database

namespace kestrom::exports {

// The Mail List Export Wizard: six pages (welcome, format, text file and
// delimiter, LDIF file, Mail Lists, results) on vstExport, driven by the
// buttons cmdWiz(0) "< Back", cmdWiz(1) "Next >" and cmdWiz(2) "Cancel". The
// export itself is an ExportRun; the results page shows what it reports.
class frmExport : public QDialog {
    Q_OBJECT

public:
    frmExport(database::Databases& dbs, Ui& ui, const Clock& clock, MainWindowLink& link);
    ~frmExport() override;

protected:
    // While an export runs, Escape and the close box cancel it, and the
    // wizard stays to show what was done.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void buildPage(int page, const QString& text);

    // The buttons' commands, reached from cmdWiz_Click by index.
    void Back();
    void Next();
    void CancelWizard();
    void cmdWiz_Click(int Index);
    void vstExport_Switch(int OldTab, int NewTab, bool& Cancel);
    void optExport_Click(int Index);
    void optDelim_Click(int Index);
    void txtDelim_Change();
    void cmdExpFile_MouseUp();
    void cmdLdif_MouseUp();

    // Moves to the page unless the switch handler cancels.
    void SwitchTo(int page);
    void RunExport();
    void ExportFinished(const ExportOutcome& outcome);
    // The save dialog in the folder; a name chosen goes into the box and
    // the file, and its folder is the one the dialog opens in next time.
    void ChooseFile(QLineEdit& box, QString& file, QString& folder, const QString& filter);
    QStringList selectedLists() const;
    void showCounters(const ExportCounters& counters);

    QStackedWidget* vstExport = nullptr;
    std::array<QWidget*, 6> vseTabFace{};
    std::array<QLabel*, 6> picWiz1{};  // the pages' pictures
    std::array<QLabel*, 6> vseWizLabel{};
    std::array<QPushButton*, 3> cmdWiz{};
    std::array<QRadioButton*, 2> optExport{};
    QLineEdit* txtExpFile = nullptr;
    QPushButton* cmdExpFile = nullptr;
    QGroupBox* fraDelimiter = nullptr;
    std::array<QRadioButton*, 6> optDelim{};
    QLineEdit* txtDelim = nullptr;
    QLineEdit* txtLdif = nullptr;
    QPushButton* cmdLdif = nullptr;
    QListWidget* lstExport = nullptr;
    QGroupBox* fraResults = nullptr;
    std::array<QLabel*, 6> lblResults{};

    // Wizard state.
    ExportFormat ExportKind = ExportFormat::Ldif;
    QString Delimiter;  // empty until a delimiter is chosen
    QString TextFile, LdifFile;
    QString TextFolder, LdifFolder;  // the dialogs' last folders; empty: the home folder

    Ui& ui_;
    MainWindowLink& link_;
    ExportRun run_;
    bool listsFilled_ = false;
};

// Tools, Export List Wizard and its toolbar button: the wizard, modal over
// the main window, with the hourglass on the main window until it closes.
void ShowExportWizard(database::Databases& dbs, Ui& ui, const Clock& clock, MainWindowLink& link);

// A typed file name relative to the folder (the home folder when empty).
QString ResolveExportPath(const QString& name, const QString& folder);

}  // namespace kestrom::exports
