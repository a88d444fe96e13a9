#pragma once

#include <QString>

namespace kestrom::database {

// The escape character of every LIKE the program writes: "LIKE ?1 ESCAPE '\'".
inline constexpr char16_t kLikeEscape = u'\\';

// A pattern in the program's own form ("*" any run of characters, "?" any one
// character) as a SQLite LIKE pattern for the escape above: "%" and "_" of the
// text match only themselves. Bound as a value, it compares ASCII letters
// without regard to case.
QString LikePattern(const QString& pattern);

}  // namespace kestrom::database
