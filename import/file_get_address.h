#pragma once

// The addresses of a text file, scanned line by line into a target list.

#include <QString>
#include <functional>
#include <memory>

#include "addresses/address_rules.h"
#include "import/import_counters.h"

class QIODevice;

namespace kestrom {
class Ui;
}

namespace kestrom::import {

// The longest line FileGetAddress can scan.
inline constexpr qsizetype kMaxLineLength = 32767;

// Adds every acceptable address of the file, from its current position to
// its end, to the target, keeping the counters up to date and calling
// repaint after each candidate. delimiter: a single NUL character or the
// empty text for none, "<>" for brackets, otherwise the text that delimits
// an address on both sides.
//
// An address the list refuses as too long for its field counts as a
// duplicate or illegal one, and the scan goes on.
//
// Gives the number of candidates met; -1 when the file holds a NUL byte,
// which no text file does (the scan stops at the line that holds it, after
// the lines before it went in). Any other failure (a read error, a line of
// more than kMaxLineLength characters, an insert that failed) ends the scan
// with the standard error report and gives 0.
int FileGetAddress(QIODevice& file, const QString& delimiter, addresses::AddressTarget& target,
                   ImportCounters& counters, Ui& ui, const std::function<void()>& repaint = {});

// FileGetAddress a line at a time, for a job: the same candidates, counters
// and results, without the report. A failure is thrown from Step as a
// KestromError; FileGetAddress reports it.
class FileAddressScan {
public:
    FileAddressScan(QIODevice& file, const QString& delimiter, addresses::AddressTarget& target,
                    ImportCounters& counters, std::function<void()> repaint = {});
    ~FileAddressScan();
    FileAddressScan(const FileAddressScan&) = delete;
    FileAddressScan& operator=(const FileAddressScan&) = delete;

    // Scans the next line; false once the file is done.
    bool Step();
    // The number of candidates met so far; -1 once a NUL byte was met.
    int result() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kestrom::import
