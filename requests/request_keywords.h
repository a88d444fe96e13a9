#pragma once

// Whether a message's text asks to be taken off or put on a list. The text
// is searched from its first "subject:" to its end, without regard to case.

#include <QString>
#include <QStringView>

namespace kestrom::requests {

// "remove" or "unsubscribe" after the subject line's start.
bool IsRemoveMessage(const QString& text);
// A spelling of "subscribe" without the matching "unsub" / "unsus".
bool IsSubscribeMessage(const QString& text);
// The keyword occurs in the text from the 1-based position on and the
// exclusion does not; both compared exactly.
bool HasKeywordWithout(QStringView text, QStringView keyword, QStringView exclusion,
                       qsizetype start);

}  // namespace kestrom::requests
