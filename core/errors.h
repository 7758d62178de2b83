#pragma once
// A failure that an operation hands to its caller's error handling, with a number and a text.
#include <QString>
#include <stdexcept>

struct ClientError : std::runtime_error {
    ClientError(int number, const QString &text)
        : std::runtime_error(text.toStdString()), number(number), text(text) {}
    int number;
    QString text;
};

namespace errnum {
enum : int { FileNotFound = 53, PathFileAccess = 75, PathNotFound = 76 };
}
