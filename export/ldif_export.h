#pragma once

// The LDIF export: one person entry per address, then one group entry that
// lists them all as members.

#include <QByteArray>
#include <QString>

namespace kestrom {
class Clock;
}  // namespace kestrom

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
void PutLdifPerson(OutputFile& f, QByteArrayView a);
// The member line "member: cn=a,mail=a", without its line end.
QByteArray GetLdifMember(QByteArrayView a);
// The member line with its line end.
void PutLdifMember(OutputFile& f, QByteArrayView a);
// The group entry's four heading lines.
void PutLdifGroup(OutputFile& f, const QString& g);
// Copies the next piece of the scratch file s from the offset to the end of
// out; false when nothing was left.
bool PutGroupFile(OutputFile& out, OutputFile& s, qint64& offset);

// Before this export's first entry: an earlier export into the same file
// ends with its group entry and no empty line, which would join the two.
void EndEarlierEntry(OutputFile& out);

// The name the export ends with: ".ldi" becomes ".ldif", any other name not
// ending in ".ldif" (in any case) gains it.
QString LdifName(const QString& path);
// Renames without ever replacing a file, which a plain rename would.
void RenameKeepingOthers(const QString& from, const QString& to);

// The folder of the scratch file: the user's runtime folder, or the cache
// folder where there is none.
QString ScratchFolder();

}  // namespace kestrom::exports
