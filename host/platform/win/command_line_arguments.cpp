/*
 * Reads the process's command line from Windows itself and converts each argument after the
 * program name.
 */
#ifdef _WIN32

#include "host/platform/win/command_line_arguments.h"

#include "host/utf8_from_wide.h"

#include <windows.h>
#include <shellapi.h>

namespace quorvel::host::win {

std::vector<std::string> GetEntryArgumentsFromCommandLine()
{
    std::vector<std::string> args;
    int count = 0;
    // The pointers and their strings share one block, so one LocalFree after the loop releases
    // both.
    wchar_t **argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv)
        return args;
    for (int i = 1; i < count; ++i) {
        // wchar_t is UTF-16 on Windows.
        static_assert(sizeof(wchar_t) == sizeof(char16_t));
        args.push_back(Utf8FromWide(reinterpret_cast<const char16_t *>(argv[i])));
    }
    ::LocalFree(argv);
    return args;
}

}  // namespace quorvel::host::win

#endif
