// SPDX-License-Identifier: MIT
#pragma once
// A thread the program starts for a library (the sound device's, and the threads the library
// starts from it, which inherit its mask) takes no signal sent to the process: the handlers
// then run on the game's thread, which alone reads what they note. Faults raised by the
// thread itself still reach it.
#include <pthread.h>

#include <csignal>

namespace zumi {

inline void leave_signals_to_the_game() {
    sigset_t signals;
    sigfillset(&signals);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&signals, fault);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace zumi
