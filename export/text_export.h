#pragma once

// The delimited text export.

#include <QString>

#include "export/export_run.h"

namespace kestrom::exports {

class OutputFile;

// The delimiter that writes one address per line and nothing between.
inline constexpr const char16_t* kNewLineDelimiter = u"CRLF";

// Writes the list's addresses as stored: each followed by the delimiter, ten
// to a line counted over the whole export (so its first line holds eleven),
// every line ending with CR LF; or one to a line for the new-line
// delimiter. 0, or the number of the failure.
int PutTextList(ExportList& list, OutputFile& f, const QString& delimiter,
                const ExportContext& context);

// Appends the chosen lists to the text file; reports its own failures.
void SetTextImport(const ExportContext& context, const QString& textFile, const QString& delimiter);

}  // namespace kestrom::exports
