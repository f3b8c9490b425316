#pragma once

#include <string>
#include <vector>

namespace quorvel::host {

// The command-line arguments after the program name, as UTF-8. An argument
// that is not valid UTF-8 keeps its position as an empty string.
std::vector<std::string> GetEntryArguments(int argc, const char *const *argv);

}  // namespace quorvel::host
