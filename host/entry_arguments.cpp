/*
 * Copies the arguments from argv[1] on, so result i comes from argv[i + 1].
 */
#include "host/entry_arguments.h"

#include "host/utf8_from_wide.h"

namespace quorvel::host {

std::vector<std::string> GetEntryArguments(int argc, const char *const *argv)
{
    std::vector<std::string> args;
    if (!argv || argc <= 1)
        return args;
    args.reserve(static_cast<size_t>(argc - 1));
    for (int i = 1; i < argc; ++i) {
        // A null entry becomes an empty string, which keeps later arguments in position.
        std::string arg = argv[i] ? std::string(argv[i]) : std::string();
        args.push_back(IsValidUtf8(arg) ? std::move(arg) : std::string());
    }
    return args;
}

}  // namespace quorvel::host
