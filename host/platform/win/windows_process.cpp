/*
 * Sets up the console and COM for the process. Prepare and release must run on the same thread,
 * because COM is initialised per thread.
 */
#ifdef _WIN32

#include "host/platform/win/windows_process.h"

#include <cstdio>
#include <io.h>
#include <iostream>
#include <objbase.h>
#include <windows.h>

namespace quorvel::host::win {

void AttachDebugConsole()
{
    // Fails when the process already has a console; the streams then stay untouched.
    if (!::AllocConsole())
        return;
    FILE *unused = nullptr;
    if (::freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        ::_dup2(::_fileno(stdout), 1);
    if (::freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        ::_dup2(::_fileno(stdout), 2);
    // Keeps C++ streams and C stdio in step.
    std::ios::sync_with_stdio();
}

void PrepareWindowsProcess()
{
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        AttachDebugConsole();
    // The result does not matter: Qt joins the same apartment later.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void ReleaseWindowsProcess()
{
    ::CoUninitialize();
}

}  // namespace quorvel::host::win

#endif
