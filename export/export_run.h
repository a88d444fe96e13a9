#pragma once

// An export of Mail Lists to a delimited text file or an LDIF file, run in
// slices of a job: it takes a plain request and reports its counters and its
// end by signals.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kestrom {
class Clock;
class Job;
}  // namespace kestrom

namespace kestrom::database {
struct Databases;
}  // namespace kestrom::database

namespace kestrom::exports {

class ListRows;
class OutputFile;
class TextLines;

enum class ExportFormat { Ldif = 0, Text = 1 };

struct ExportRequest {
    ExportFormat format = ExportFormat::Ldif;
    QStringList lists;      // in the order of the wizard's list
    QString file;           // the text or LDIF file, added to at its end
    QString delimiter;      // text: kNewLineDelimiter for one address a line
    QString scratchFolder;  // LDIF: where the member lines wait; empty: ScratchFolder()
};

// "Addresses to export" and "Total exported", counted for one export.
struct ExportCounters {
    long toExport = 0;
    long exported = 0;
};

enum class ExportEnd { Completed, Cancelled, Failed };

// The step a failure stopped.
enum class ExportStep { None, OpenOutput, OpenScratch, Writing, Renaming };

struct ExportOutcome {
    ExportEnd end = ExportEnd::Completed;
    // exported counts only what reached the file.
    ExportCounters counters;
    QString file;  // as it is named at the end
    ExportStep failedStep = ExportStep::None;
    int number = 0;
    QString description;
    QString failedPath;           // the file or folder the failure concerns
    bool formattedGroup = false;  // the LDIF group copy had begun
};

// The box a failed export shows: text and title.
struct ExportMessage {
    QString text;
    QString title;
};
ExportMessage FailureMessage(ExportFormat format, const ExportOutcome& outcome);

class ExportRun : public QObject {
    Q_OBJECT

public:
    ExportRun(database::Databases& dbs, const Clock& clock, QObject* parent = nullptr);
    ~ExportRun() override;

    // Starts an export with counters of its own; nothing while one runs.
    // Every export ends with finished, a failure too.
    void start(const ExportRequest& request);
    // No address is put out after the current page; the last line is ended
    // and an LDIF file still gets the group entry of what was written.
    void cancel() { cancelled_ = true; }
    bool isRunning() const;

Q_SIGNALS:
    void listStarted(const QString& name);
    void countersChanged(const kestrom::exports::ExportCounters& counters);
    void formattingGroup();
    void finished(const kestrom::exports::ExportOutcome& outcome);

private:
    enum class Stage { Open, NextList, Rows, Group, Close };
    bool step();
    void SetTextImport();
    void SetLdifExport();
    void PutTextList();
    void PutLdifList();
    void close();
    void end();
    bool isLdif() const { return request_.format == ExportFormat::Ldif; }
    // The end of an address's bytes in the output, to count what reached it.
    void reached(qint64 end);
    // Counts off the addresses the file holds.
    void countOnDisk();

    database::Databases& dbs_;
    const Clock& clock_;
    ExportRequest request_;
    std::unique_ptr<Job> job_;
    Stage stage_ = Stage::Open;
    ExportStep step_ = ExportStep::None;
    qsizetype list_ = 0;
    std::unique_ptr<ListRows> rows_;
    std::unique_ptr<OutputFile> out_;
    std::unique_ptr<OutputFile> scratch_;
    std::unique_ptr<TextLines> lines_;
    qint64 groupOffset_ = 0;
    bool formatting_ = false;
    bool cancelled_ = false;
    QString finalName_;
    ExportCounters counters_;
    // Ends of the addresses that may still wait in the output's buffer, and
    // how many before them are in the file.
    std::vector<qint64> pendingEnds_;
    long onDiskCount_ = 0;
};

}  // namespace kestrom::exports
