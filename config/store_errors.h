#pragma once

#include <QString>

// The configuration store's own error numbers. Inside config, Raise and
// ErrorDescription give these their texts and pass every other number on to
// the shared catalogue.
namespace kestrom::config {

inline constexpr int kNotFound = 2;            // section or value missing
inline constexpr int kMoreData = 234;          // value longer than its read buffer
inline constexpr int kStoreUnreadable = 1012;  // the file cannot be read
inline constexpr int kStoreUnwritable = 1013;  // the file cannot be written

QString ErrorDescription(int number);
[[noreturn]] void Raise(int number);

}  // namespace kestrom::config
