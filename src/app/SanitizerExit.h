#pragma once

// Only the sanitised build (AddressSanitizer's leak check) needs this; elsewhere it does
// nothing.
namespace SanitizerExit {
// Registers, at the start of main, a wait at exit until Qt's own worker threads have
// ended, so the leak check that follows does not count their thread data as lost.
void WaitForQtThreadsAtExit();
}  // namespace SanitizerExit
