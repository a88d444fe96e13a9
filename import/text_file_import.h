#pragma once

// The Text File import: every address of a plain text file into the target
// list, read line by line as a job.

#include <QString>
#include <memory>

#include "import/import_run.h"
#include "import/import_source.h"

class QFile;

namespace kestrom::import {

class FileAddressScan;

struct TextImportRequest {
    QString path;
    // A single NUL character for none, "<>" for brackets, otherwise the text
    // that delimits an address on both sides.
    QString delimiter;
};

// GetFileAddrs as a run: the file is opened and scanned into the target in
// slices of the job helper, everything in one batch. It ends Completed (a
// file without candidates with 3021 as its failure), Failed (a file that
// cannot be opened or is not text, a scan or a commit that failed) or
// Cancelled.
class TextFileImport final : public ImportSource {
    Q_OBJECT

public:
    explicit TextFileImport(database::Workspace& workspace, QObject* parent = nullptr);
    ~TextFileImport() override;

    void Start(const TextImportRequest& request, database::RecordsetTarget& target);

    bool Busy() const override { return run_.running(); }
    bool Cancellable() const override { return true; }
    void Cancel() override;
    bool Unload() override;

private:
    void scanEnded(const ImportJob::Outcome& outcome);
    void release();

    ImportRunner run_;
    QString name_;  // the file's name without its folder, for the messages
    std::unique_ptr<QFile> file_;
    std::unique_ptr<FileAddressScan> scan_;
};

}  // namespace kestrom::import
