/*
 * Scans a text file for addresses in small steps and turns the way the scan ended into an outcome
 * with its message. Start ends any earlier run, opens the file and hands the steps of scan_ to
 * run_, which calls scanEnded at the end. The scan works on *file_ and the steps use scan_, so the
 * run has to be stopped before release() drops the two. Cancel and Unload keep to that order.
 */
#include "import/text_file_import.h"

#include <fcntl.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "database/recordset_target.h"
#include "import/file_get_address.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::import {

namespace {

QString TextImportTitle() {
    return QCoreApplication::translate("kestrom::import::ImportTexts", "Text File Import");
}
const QString kFileTitle = QStringLiteral("GetFileAddrs()");
const QString kScanTitle = QStringLiteral("FileGetAddress()");

// The number of the reason a path cannot be read as a file; 0 when it opened.
// Opened here, since QFile tells no missing permission from other failures.
int OpenForReading(QFile& file, const QString& path) {
    if (path.isEmpty()) return err::FileMissing;
    // A directory can be opened read-only without an error, so it has to be refused before the
    // open.
    if (QFileInfo(path).isDir()) return err::FileAccess;
    // O_CLOEXEC keeps the descriptor from being inherited by programs started while the file is
    // open.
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
    // AutoCloseHandle hands the descriptor to the QFile, which closes it when file_ is reset.
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) ? 0 : err::FileAccess;
}

KestromError Catalogued(int number) { return KestromError(number, ErrorDescription(number)); }

}  // namespace

TextFileImport::TextFileImport(database::Workspace& workspace, QObject* parent)
    : ImportSource(parent), run_(workspace, *this) {}

TextFileImport::~TextFileImport() { Unload(); }

void TextFileImport::Start(const TextImportRequest& request, database::RecordsetTarget& target) {
    // A second Start replaces the first: its steps must have stopped before file_ and scan_ are
    // overwritten.
    Unload();
    name_ = QFileInfo(request.path).fileName();
    // When begin refuses, no file has been opened and there is nothing to release.
    if (!run_.begin(target, kFileTitle)) return;
    file_ = std::make_unique<QFile>();
    if (const int openError = OpenForReading(*file_, request.path)) {
        // Reported once: a file that is not there has no addresses to miss.
        release();
        return run_.finish(
            {ImportEnd::Failed, {}, ImportFailure{Catalogued(openError), kFileTitle}});
    }
    scan_ = std::make_unique<FileAddressScan>(*file_, request.delimiter, run_.target(),
                                              run_.counters());
    run_.start([this] { return scan_->Step(); },
               [this](const ImportJob::Outcome& outcome) { scanEnded(outcome); });
}

void TextFileImport::scanEnded(const ImportJob::Outcome& outcome) {
    // Read before release(), which destroys the scan that holds the count.
    const int count = scan_->result();
    release();
    ImportOutcome result;
    // The scan's failure came first; a commit that failed after it is the same trouble.
    if (outcome.failure) {
        result.end = ImportEnd::Failed;
        result.failure = ImportFailure{ErrorOf(outcome.failure), kScanTitle};
    } else if (outcome.commitError) {
        result.end = ImportEnd::Failed;
        result.failure = ImportFailure{*outcome.commitError, kFileTitle};
    } else if (count == 0) {
        // A count of 0 leaves the end at its default, unlike the failures around it, and only adds
        // the explanation. A positive count passes through all the branches and ends without a
        // failure.
        result.failure =
            ImportFailure{Catalogued(err::NoCurrentRow), TextImportTitle(),
                          QCoreApplication::translate("kestrom::import::ImportTexts",
                                                      "No Email addresses were found in  \"") +
                              name_ +
                              QCoreApplication::translate(
                                  "kestrom::import::ImportTexts",
                                  "\".  If you feel Kestrom\nshould have found one or more Email "
                                  "addresses in this file, you may\nwish to check the Delimiter "
                                  "type and try again.")};
    } else if (count == -1) {
        // The scan gives -1 for a file that is not text, as opposed to 0 for a text without
        // addresses.
        result.end = ImportEnd::Failed;
        result.failure =
            ImportFailure{Catalogued(err::InvalidCall), TextImportTitle(),
                          u'"' + name_ + QStringLiteral("\"  is not a Text File."), false};
    }
    run_.finish(std::move(result));
}

void TextFileImport::Cancel() {
    // Without a run there is nothing to cancel, and a second call has no effect.
    if (!run_.running()) return;
    run_.cancel(kFileTitle);
    release();
}

bool TextFileImport::Unload() {
    // Whether a run was stopped is noted first and returned after the cleanup.
    const bool was = run_.stop();
    release();
    return was;
}

void TextFileImport::release() {
    // The scan goes before the file it was built on.
    scan_.reset();
    file_.reset();
}

}  // namespace kestrom::import
