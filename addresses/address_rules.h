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

namespace kestrom::addresses {

// The open Mail List that receives the imported addresses.
class AddressTarget {
public:
    virtual ~AddressTarget() = default;
    // True when the list does not hold the address yet; false when it does or
    // the lookup failed.
    virtual bool IsAbsent(const QString& address) = 0;
    // 0, or the number of the error that kept the address out.
    virtual int Add(const QString& address) = 0;
    // Adds the address unless the list holds it: true when added. A target
    // may look up and add in one step; a failed lookup fails as in IsAbsent.
    virtual bool AddIfAbsent(const QString& address) {
        return IsAbsent(address) && Add(address) == 0;
    }
};

// Digits and the codes from "A" to "z": the characters an address is cut
// out of when no delimiter is given.
bool IsDigitOrLetterRange(QChar c);

bool IsValidAddress(QStringView candidate);

// True when the text is one mailbox a mail server takes as a sender
// (local-part@domain): a dot-atom local part of up to 64 characters and a
// domain of at least two labels of letters, digits and inner hyphens, 254
// characters at most, ASCII only. Wider than IsValidAddress, which judges
// harvested text and refuses most real addresses with a second dot.
bool IsMailboxAddress(QStringView text);

// True when the text has an "@" followed by a "." before the next Tab,
// space, double quote or ">".
bool HasAddress(QStringView text);

// The sender's address in a message header, or the empty text.
QString GetFromAddress(QStringView text);

// Adds the one address the text is expected to hold to the target: 1 added,
// 0 not added (illegal, already there, the insert failed), -1 no address in
// the text.
int AddAddressFromText(QStringView text, AddressTarget& target);

}  // namespace kestrom::addresses
