#pragma once

#ifdef _WIN32

namespace quorvel::host::win {

// What the process does before anything else on Windows: write to the console
// of the program that started it, or to a new console under a debugger (none
// otherwise); and make the main thread a single-threaded COM apartment.
void PrepareWindowsProcess();
// Leaves the COM apartment; called only after a normal run.
void ReleaseWindowsProcess();

// Gives a process without a console a new one, and points standard output
// and standard error at it.
void AttachDebugConsole();

}  // namespace quorvel::host::win

#endif
