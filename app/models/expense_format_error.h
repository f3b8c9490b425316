#pragma once

#include <stdexcept>
#include <string>

namespace quorvel {

// Raised when an expense, expense item or expense report cannot be read from
// the back end's answer. The message names the key and what was wrong.
class ExpenseFormatError : public std::runtime_error {
public:
    explicit ExpenseFormatError(const std::string &message) : std::runtime_error(message) {}
};

}  // namespace quorvel
