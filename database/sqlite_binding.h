#pragma once

// How the engine adapter speaks to SQLite: values bound to statements,
// columns read back, and SQLite's failures as the program's error numbers.
// Used inside the database library only.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <string>
#include <vector>

namespace SQLite {
class Statement;
}  // namespace SQLite

namespace kestrom::database {

// How long a statement waits for a lock another connection holds before it
// fails as "opened exclusively elsewhere".
inline constexpr int kBusyTimeoutMs = 500;

// The UTF-8 forms of bound texts, kept alive until their statement has run.
using Texts = std::vector<QByteArray>;

// The engine's error number for a SQLite result code and message.
int EngineNumber(int code, int extended, const QString& message);
// Throws the number with the description given, or the catalogue's.
[[noreturn]] void Throw(int number, const QString& description = {});

std::string Utf8(const QString& text);
// Binds the values in order; texts are bound without a copy.
void Bind(SQLite::Statement& statement, const QVariantList& values, Texts& texts);
QVariant ReadColumn(const SQLite::Statement& statement, int index);

}  // namespace kestrom::database
