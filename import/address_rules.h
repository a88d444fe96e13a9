#pragma once

// How an e-mail address is found in text and when it is acceptable.
//
// Every rule judges a character by its code. The texts read from files hold
// codes 0-255 only; a QString from elsewhere may hold larger codes (each
// UTF-16 unit counts as one character), and every code above 255 belongs to
// no class: it is no digit, letter, field character, legal character or
// stopper.

#include <QString>
#include <QStringView>
#include <functional>

#include "import_counters.h"

class QIODevice;

namespace kestrom {
class Ui;
}

namespace kestrom::import {

// The open Mail List that receives the imported addresses.
class AddressTarget {
public:
    virtual ~AddressTarget() = default;
    // True when the list does not hold the address yet; false when it does or
    // the lookup failed.
    virtual bool IsAbsent(const QString& address) = 0;
    // 0, or the number of the error that kept the address out.
    virtual int Add(const QString& address) = 0;
};

// The longest line FileGetAddress can scan.
inline constexpr qsizetype kMaxLineLength = 32767;

bool IsValidAddress(QStringView candidate);

// True when the text has an "@" followed by a "." before the next Tab,
// space, double quote or ">".
bool HasAddress(QStringView text);

// The sender's address in a message header, or the empty text.
QString GetFromAddress(QStringView text);

// Adds the one address the text is expected to hold to the target: 1 added,
// 0 not added (illegal, already there, the insert failed), -1 no address in
// the text.
int AddAddressFromText(QStringView text, AddressTarget& target);

// Adds every acceptable address of the file, from its current position to
// its end, to the target, keeping the counters up to date and calling
// repaint after each candidate. delimiter: a single NUL character or the
// empty text for none, "<>" for brackets, otherwise the text that delimits
// an address on both sides.
//
// Gives the number of candidates met; -1 when the file holds a NUL byte,
// which no text file does (the scan stops at the line that holds it, after
// the lines before it went in). Any other failure (a read error, a line of
// more than kMaxLineLength characters, an insert that failed) ends the scan
// with the standard error report and gives 0.
int FileGetAddress(QIODevice& file, const QString& delimiter, AddressTarget& target,
                   ImportCounters& counters, Ui& ui, const std::function<void()>& repaint = {});

}  // namespace kestrom::import
