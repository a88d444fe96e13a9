#pragma once

// The Text File import: every address of a plain text file into the target
// list, read line by line as a job.

#include <QObject>
#include <QString>
#include <memory>

#include "import/import_run.h"
#include "import/import_source.h"

class QFile;

namespace kestrom::import {

class FileAddressScan;

// The results page's Next runs GetFileAddrs on the path in txtImpFile with
// the wizard's text delimiter, committing in one batch; the window answers
// meanwhile and its counters are repainted about every 50 ms.
class TextFileSource final : public QObject, public ImportSource {
    Q_OBJECT

public:
    TextFileSource();
    ~TextFileSource() override;

    void Run() override;
    bool Unload() override;
    bool running() const;

    // Opens the path and starts the scan. The messages come when it ends.
    void GetFileAddrs(const QString& path, const QString& delimiter);

private:
    void scanEnded(const ImportJob::Outcome& outcome);
    // Stops the job and ends the batch, silently; false when none ran.
    bool stop();
    void finishRun();

    QString path_;
    std::unique_ptr<QFile> file_;
    std::unique_ptr<CheckedTarget> sink_;
    std::unique_ptr<FileAddressScan> scan_;
    ImportJob job_{this};
};

}  // namespace kestrom::import
