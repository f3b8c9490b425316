#pragma once

#include <QString>

#include <exception>

namespace quorvel::failure_text {

// How a caught failure reads. The application's own exceptions (the client's
// refusals, services' fixed failures) read "Exception: " followed by their
// message; transport failures and time-outs have their own text form; errors
// in an answer's shape read as their message.
struct Failure {
    QString text;      // the text form
    QString message;   // the text without a leading "Exception: "
    bool isException;  // an exception, as opposed to an error in the data
};

Failure describe(std::exception_ptr failure);

inline QString textOf(std::exception_ptr failure) { return describe(failure).text; }
inline QString messageOf(std::exception_ptr failure) { return describe(failure).message; }

}  // namespace quorvel::failure_text
