/*
 * Writes the addresses of the requested Mail Lists to a text or LDIF file as a small state
 * machine: the job calls step(), and each call does one short piece of work. The stages lead from
 * opening the files through one list after another to closing; LDIF also gathers member lines in a
 * scratch file and copies them behind the last list. An exception stops the job, and end() turns
 * success, cancel or failure into a single finished signal. step_ has to name the work before it
 * begins, because end() reads it to explain a failure.
 */
#include "export/export_run.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>

#include "database/list_database.h"
#include "export/ldif_export.h"
#include "export/list_rows.h"
#include "export/output_file.h"
#include "export/text_export.h"
#include "platform/error_report.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::exports {

namespace {

// Rows a step of the job reads: a page of the list, short against a slice.
constexpr int kPageRows = 1024;
// Ends kept before those that reached the file are counted off.
constexpr size_t kPendingEnds = 8192;

// Blanks off both ends; UTF-8 never has the byte inside a character.
QByteArrayView TrimBlanks(QByteArrayView text) {
    while (!text.isEmpty() && text.front() == ' ') text = text.sliced(1);
    while (!text.isEmpty() && text.back() == ' ') text.chop(1);
    // A text of blanks alone ends as an empty view. Nothing is copied, so the result lives only as
    // long as the caller's bytes.
    return text;
}

}  // namespace

// Picks the wording by the step that failed: the opening steps put the path before the reason, a
// failed write says where the partial file is.
ExportMessage FailureMessage(ExportFormat format, const ExportOutcome& outcome) {
    const QString reason = ErrorText(outcome.number, outcome.description);
    const QString title =
        QCoreApplication::translate("kestrom::exports::ExportTexts", "Mail List Export");
    switch (outcome.failedStep) {
        case ExportStep::OpenOutput:
            return {(format == ExportFormat::Text
                         ? QCoreApplication::translate("kestrom::exports::ExportTexts",
                                                       "Cannot open Text File  \"")
                         : QCoreApplication::translate("kestrom::exports::ExportTexts",
                                                       "Cannot open output File  \"")) +
                        outcome.failedPath + QStringLiteral("\".\n") + reason,
                    title};
        case ExportStep::OpenScratch:
            return {QCoreApplication::translate("kestrom::exports::ExportTexts",
                                                "Cannot open temporary output file in  \"") +
                        outcome.failedPath + QStringLiteral("\".\n") + reason,
                    title};
        case ExportStep::Writing:
            return {
                ErrorText(outcome.number, outcome.description +
                                              QCoreApplication::translate(
                                                  "kestrom::exports::ExportTexts",
                                                  " The export stopped part-way: what was written "
                                                  "before the failure stays in  \"") +
                                              outcome.failedPath + QStringLiteral("\".")),
                QStringLiteral("SetTextImport()")};
        // No path is added for these: the error's own text is the whole message.
        case ExportStep::Renaming:
        case ExportStep::None:
            break;
    }
    return {reason, QStringLiteral("SetTextImport()")};
}

ExportRun::ExportRun(database::Databases& dbs, const Clock& clock, QObject* parent)
    : QObject(parent),
      dbs_(dbs),
      clock_(clock),
      job_(std::make_unique<Job>([this] { return step(); })) {
    job_->setProgress([this] { Q_EMIT countersChanged(counters_); });
    connect(job_.get(), &Job::finished, this, &ExportRun::end);
}

ExportRun::~ExportRun() {
    // A run ended by its owner leaves no scratch file behind.
    if (scratch_) QFile::remove(scratch_->path());
}

bool ExportRun::isRunning() const { return job_->isRunning(); }

void ExportRun::start(const ExportRequest& request) {
    if (isRunning()) return;
    request_ = request;
    stage_ = Stage::Open;
    step_ = ExportStep::None;
    list_ = 0;
    rows_.reset();
    out_.reset();
    scratch_.reset();
    lines_.reset();
    groupOffset_ = 0;
    formatting_ = false;
    cancelled_ = false;
    finalName_ = request.file;
    counters_ = {};
    pendingEnds_.clear();
    onDiskCount_ = 0;
    job_->start();
}

// True asks for another call, false ends the job. Two lists take Open, NextList, Rows (once a
// page), NextList, Rows, NextList, then Group for LDIF, then Close.
bool ExportRun::step() {
    switch (stage_) {
        case Stage::Open:
            if (isLdif()) {
                SetLdifExport();
            } else {
                SetTextImport();
            }
            stage_ = Stage::NextList;
            return true;
        case Stage::NextList:
            // A cancel, an empty request and the last list done all leave by the same way, so the
            // files are closed properly in each case.
            if (cancelled_ || list_ >= request_.lists.size()) {
                stage_ = isLdif() ? Stage::Group : Stage::Close;
                return true;
            }
            rows_ =
                std::make_unique<ListRows>(database::Opened(dbs_.ListDb), request_.lists[list_]);
            // The total grows as lists are opened: lists of 300 and 200 addresses show 300 first
            // and 500 later.
            counters_.toExport += rows_->count();
            Q_EMIT listStarted(Trim(request_.lists[list_]));
            Q_EMIT countersChanged(counters_);
            stage_ = Stage::Rows;
            return true;
        case Stage::Rows:
            if (isLdif()) {
                PutLdifList();
            } else {
                PutTextList();
            }
            return true;
        case Stage::Group:
            if (!formatting_) {
                formatting_ = true;
                // Member lines still in the buffer must be in the scratch file before the first
                // part of it is copied.
                scratch_->flush();
                Q_EMIT formattingGroup();
            }
            // One part is copied a step; groupOffset_ keeps the place between steps, and false
            // means the copy is through.
            if (!PutGroupFile(*out_, *scratch_, groupOffset_)) stage_ = Stage::Close;
            return true;
        case Stage::Close:
            close();
            return false;
    }
    return false;
}

void ExportRun::SetTextImport() {
    step_ = ExportStep::OpenOutput;
    out_ = OpenOutputFile(request_.file);
    lines_ = std::make_unique<TextLines>(*out_, request_.delimiter);
    step_ = ExportStep::Writing;
}

void ExportRun::SetLdifExport() {
    step_ = ExportStep::OpenOutput;
    out_ = OpenOutputFile(request_.file);
    // The file is open by now, so a failure in ending the earlier entry counts as one of writing.
    step_ = ExportStep::Writing;
    EndEarlierEntry(*out_);
    step_ = ExportStep::OpenScratch;
    const QString stamp = LdifStamp(clock_);
    // The default is put back into the request because end() names this folder if the scratch file
    // can't be created.
    if (request_.scratchFolder.isEmpty()) request_.scratchFolder = ScratchFolder();
    scratch_ = CreateScratchFile(request_.scratchFolder, QStringLiteral("~ke") + stamp.right(5));
    PutLdifGroup(*scratch_, stamp + QStringLiteral("KestromMail"));
    step_ = ExportStep::Writing;
}

void ExportRun::PutTextList() {
    // cancelled_ is tested first, so after a cancel no further page is read and the list is ended
    // as if it were through.
    const bool more = !cancelled_ && rows_->nextPage(kPageRows, [this](QByteArrayView address) {
        reached(lines_->put(address));
    });
    counters_.exported = lines_->count();
    if (more) return;
    lines_->endList();
    rows_.reset();
    ++list_;
    stage_ = Stage::NextList;
}

void ExportRun::PutLdifList() {
    const bool more = !cancelled_ && rows_->nextPage(kPageRows, [this](QByteArrayView address) {
        const QByteArrayView a = TrimBlanks(address);
        PutLdifPerson(*out_, a);
        // Taken right after the person's entry, while the output position is still the end of that
        // entry.
        reached(out_->position());
        PutLdifMember(*scratch_, a);
        ++counters_.exported;
    });
    if (more) return;
    rows_.reset();
    ++list_;
    stage_ = Stage::NextList;
}

// Both files are closed while step_ still says Writing, so a failing last flush is reported as a
// write. Only then is the closed LDIF file renamed, and finalName_ changes only if that succeeds.
void ExportRun::close() {
    out_->close();
    if (scratch_) scratch_->close();
    if (isLdif()) {
        step_ = ExportStep::Renaming;
        const QString name = LdifName(request_.file);
        RenameKeepingOthers(request_.file, name);
        finalName_ = name;
    }
}

void ExportRun::reached(qint64 end) {
    pendingEnds_.push_back(end);
    // The first count comes after eight full pages of 1024; it keeps the vector from growing with
    // the size of the lists.
    if (pendingEnds_.size() >= kPendingEnds) countOnDisk();
}

// The ends rise, so a binary search finds the first one past the bytes on disk. With ends 10, 25
// and 40 and 25 bytes on disk, two addresses are counted and 40 stays.
void ExportRun::countOnDisk() {
    const auto waiting = std::upper_bound(pendingEnds_.begin(), pendingEnds_.end(), out_->onDisk());
    onDiskCount_ += static_cast<long>(waiting - pendingEnds_.begin());
    pendingEnds_.erase(pendingEnds_.begin(), waiting);
}

// Runs when the job has finished, whatever the reason. A stored error outweighs a cancel, so an
// export that fails after Cancel is reported as failed.
void ExportRun::end() {
    ExportOutcome outcome;
    outcome.end = cancelled_ ? ExportEnd::Cancelled : ExportEnd::Completed;
    if (const std::exception_ptr error = job_->error()) {
        try {
            std::rethrow_exception(error);
        } catch (const KestromError& e) {
            outcome.end = ExportEnd::Failed;
            outcome.failedStep = step_;
            outcome.number = e.number();
            outcome.description = e.description();
        }
        outcome.failedPath =
            step_ == ExportStep::OpenScratch ? request_.scratchFolder : request_.file;
        // What the buffers hold goes out if it can: it was done.
        for (OutputFile* file : {out_.get(), scratch_.get()}) {
            try {
                if (file != nullptr) file->close();
            } catch (const KestromError&) {
                // The failure reported is the one that stopped the export.
            }
        }
    }
    rows_.reset();
    lines_.reset();
    if (scratch_) {
        QFile::remove(scratch_->path());
        scratch_.reset();
    }
    // Has to follow the closing of the output, which empties its buffer, and precede the reset,
    // which drops the object asked.
    if (out_) countOnDisk();
    // Until here exported counted addresses handed over; after a failure this number can be lower.
    counters_.exported = onDiskCount_;
    outcome.counters = counters_;
    outcome.file = finalName_;
    outcome.formattedGroup = formatting_;
    out_.reset();
    Q_EMIT finished(outcome);
}

}  // namespace kestrom::exports
