// SPDX-License-Identifier: MIT
// Temporary files that a signal must not leave behind. While an output is
// on its way, SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the temporaries
// made so far, then end the program with the signal, as its default action
// would have: the shell sees the signal's status.
#pragma once

#include <csignal>
#include <string>

namespace dir80_host {

// The handlers, for as long as it lives; a signal the program was started
// ignoring (nohup) stays ignored. One at a time.
class temporaries_on_signal {
public:
    temporaries_on_signal();
    ~temporaries_on_signal();
    temporaries_on_signal(const temporaries_on_signal&) = delete;
    temporaries_on_signal& operator=(const temporaries_on_signal&) = delete;

    // path is removed on a signal until it is forgotten; its text must not
    // change meanwhile. Call both with the signals held.
    void remember(const std::string& path);
    void forget(const std::string& path);

private:
    struct sigaction before_[4];
    bool installed_[4] = {};
};

// Holds the signals back for as long as it lives, so that a step is done
// whole or not begun: a temporary made and remembered, a file written in
// place, every rename.
class signals_held {
public:
    signals_held();
    ~signals_held();
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

private:
    sigset_t before_;
};

}  // namespace dir80_host
