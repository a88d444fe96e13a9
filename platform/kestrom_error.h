#pragma once

#include <QString>
#include <exception>

namespace kestrom {

// A failure with the program's error number. Thrown inside a procedure and
// caught by that procedure's own handler, which turns it into a status or a
// message.
class KestromError : public std::exception {
public:
    KestromError(int number, QString description)
        : number_(number), description_(std::move(description)) {}

    int number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return "KestromError"; }

private:
    int number_;
    QString description_;
};

// Throws the error with its description from the catalogue.
[[noreturn]] void Raise(int number);

// Turns a caught error into a procedure's status, remembering its description
// so that a caller raising the status again shows the original text.
int StatusOf(const KestromError& error);

// Throws a non-zero status as an error; does nothing for 0.
void RaiseIfFailed(int status);

}  // namespace kestrom
