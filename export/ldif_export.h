#pragma once

// The LDIF export: one person entry per address, then one group entry that
// lists them all as members.

#include <QByteArray>
#include <QString>

#include "export/export_run.h"

namespace kestrom::exports {

class OutputFile;

// Year, month, day and the seconds since midnight, without leading zeros:
// 5 March 1999 at 10:00:05 gives "19993536005".
QString LdifStamp(const Clock& clock);

// Lines are written in LDIF's safe form: a value it cannot carry as it is
// (a leading space, ":" or "<", a trailing space, anything outside ASCII,
// NUL, CR or LF) goes in base64 ("attr:: ..."), and an address inside a
// distinguished name has "," "+" """ "\" "<" ">" ";" "=" escaped with "\",
// and a leading "#" or space and a trailing space as well. The address a is
// UTF-8.

// The seven lines of a person entry, "dn: cn=a,mail=a" first, the last one
// empty.
int PutLdifPerson(OutputFile& f, QByteArrayView a);
// The member line "member: cn=a,mail=a", without its line end.
QByteArray GetLdifMember(QByteArrayView a);
// The group entry's four heading lines.
int PutLdifGroup(OutputFile& f, const QString& g);
// A person entry per row into out, its member line into the scratch file s.
int PutLdifList(ExportList& list, OutputFile& out, OutputFile& s, const ExportContext& context);
// Copies the scratch file to the end of out.
int PutGroupFile(OutputFile& out, OutputFile& s);

// Appends the chosen lists to the LDIF file, then gives the file the
// extension .ldif unless that would replace another file; reports its own
// failures. The scratch file lives in the folder given (the user's runtime
// or cache folder when empty) and is removed at the end, also after a
// failure.
void SetLdifExport(const ExportContext& context, const QString& ldifFile,
                   const QString& scratchFolder = {});

// The folder of the scratch file: the user's runtime folder, or the cache
// folder where there is none.
QString ScratchFolder();

}  // namespace kestrom::exports
