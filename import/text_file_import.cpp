#include "import/text_file_import.h"

#include <fcntl.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include "database/list_database.h"
#include "database/recordset_target.h"
#include "import/file_get_address.h"
#include "import/import_wizard.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/wizard_helpers.h"

namespace kestrom::import {

namespace {

const QString kTitle = QStringLiteral("Text File Import");

// The number of the reason a path cannot be read as a file; 0 when it opened.
// Opened here, since QFile tells no missing permission from other failures.
int OpenForReading(QFile& file, const QString& path) {
    if (QFileInfo(path).isDir()) return err::FileAccess;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
            case ENOENT:
            case ENOTDIR:
                return err::FileMissing;
            case EACCES:
            case EPERM:
                return err::PermissionDenied;
            default:
                return err::FileAccess;
        }
    }
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) ? 0 : err::FileAccess;
}

}  // namespace

TextFileSource::TextFileSource() = default;

TextFileSource::~TextFileSource() { stop(); }

bool TextFileSource::running() const { return job_.running(); }

void TextFileSource::Run() {
    frmImport& f = *form();
    f.ui().setPointer(&f, Pointer::Hourglass);
    SetWizardStage(f, 0);
    const QString path = Trim(f.txtImpFile->text());
    f.lblResults[9]->setText(QStringLiteral("File Name: "));
    f.lblResults[10]->setText(QFileInfo(path).fileName().toUpper());
    f.lblResults[9]->show();
    f.lblResults[10]->show();
    GetFileAddrs(path, f.TextDelimiter);
}

void TextFileSource::GetFileAddrs(const QString& path, const QString& delimiter) {
    frmImport& f = *form();
    path_ = path;
    file_ = std::make_unique<QFile>();
    const int openError = path.isEmpty() ? err::FileMissing : OpenForReading(*file_, path);
    if (openError != 0 || f.Target() == nullptr) {
        // Reported once: a file that is not there has no addresses to miss.
        const int number = openError != 0 ? openError : err::ObjectNotSet;
        ReportError(f.ui(), number, ErrorDescription(number), QStringLiteral("GetFileAddrs()"));
        file_.reset();
        finishRun();
        return;
    }
    sink_ = std::make_unique<CheckedTarget>(*f.Target());
    scan_ = std::make_unique<FileAddressScan>(*file_, delimiter, *sink_, f.Counters);
    job_.start(
        f.dbs().workspace, [this] { return scan_->Step(); }, [this] { form()->ShowCounters(); },
        [this](const ImportJob::Outcome& outcome) { scanEnded(outcome); });
}

void TextFileSource::scanEnded(const ImportJob::Outcome& outcome) {
    frmImport& f = *form();
    const int count = scan_->result();
    const std::exception_ptr failure = outcome.failure;
    // What the last commit held stays either way.
    if (outcome.commitError)
        ReportError(f.ui(), *outcome.commitError, QStringLiteral("GetFileAddrs()"));
    f.ShowCounters();
    const QString name = QFileInfo(path_).fileName();
    try {
        if (failure) std::rethrow_exception(failure);
        if (count == 0) {
            f.ui().beep();
            f.ui().messageBox(
                QStringLiteral("No Email addresses were found in  \"") + name +
                    QStringLiteral("\".  If you feel Kestrom\nshould have found one or more Email "
                                   "addresses in this file, you may\nwish to check the Delimiter "
                                   "type and try again."),
                kTitle, Icon::Exclamation);
        } else if (count == -1) {
            f.ui().messageBox(u'"' + name + QStringLiteral("\"  is not a Text File."), kTitle,
                              Icon::Exclamation);
        }
    } catch (const KestromError& e) {
        // The scan's own report; what went in before the failure stays.
        ReportError(f.ui(), e, QStringLiteral("FileGetAddress()"));
    } catch (...) {
        ReportError(f.ui(), err::EngineError, ErrorDescription(err::EngineError),
                    QStringLiteral("FileGetAddress()"));
    }
    finishRun();
}

void TextFileSource::finishRun() {
    scan_.reset();
    sink_.reset();
    file_.reset();
    frmImport& f = *form();
    f.EndImport();
    f.TextImportDone = true;
    f.ui().setPointer(&f, Pointer::Default);
}

bool TextFileSource::stop() {
    if (!job_.stop()) return false;
    scan_.reset();
    sink_.reset();
    file_.reset();
    return true;
}

bool TextFileSource::Unload() { return stop(); }

}  // namespace kestrom::import
