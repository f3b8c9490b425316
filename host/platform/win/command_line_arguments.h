#pragma once

#ifdef _WIN32

#include <string>
#include <vector>

namespace quorvel::host::win {

// The process's wide command line split into arguments (CommandLineToArgvW),
// without the program name, each as UTF-8. An argument that is not valid
// UTF-16 keeps its position as an empty string; a command line that cannot
// be split gives an empty list.
std::vector<std::string> GetEntryArgumentsFromCommandLine();

}  // namespace quorvel::host::win

#endif
