// SPDX-License-Identifier: MIT
#include "output/signal_cleanup.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace dir80_host {

namespace {

constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// What the handler removes. It changes only while the signals are held, so
// the handler never sees it half changed.
std::vector<const char*>& remembered() {
    static std::vector<const char*> paths;
    return paths;
}

sigset_t signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : SIGNALS) sigaddset(&set, s);
    return set;
}

// Only async-signal-safe calls: unlink, sigaction, sigprocmask, raise.
extern "C" void remove_temporaries_and_end(int signal) {
    for (const char* path : remembered()) ::unlink(path);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal, &default_action, nullptr);
    sigset_t this_one;
    sigemptyset(&this_one);
    sigaddset(&this_one, signal);
    ::sigprocmask(SIG_UNBLOCK, &this_one, nullptr);
    ::raise(signal);
}

}  // namespace

temporaries_on_signal::temporaries_on_signal() {
    remembered().reserve(16);
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_end;
    action.sa_mask = signal_set();
    for (size_t i = 0; i < std::size(SIGNALS); ++i) {
        if (::sigaction(SIGNALS[i], nullptr, &before_[i]) != 0) continue;
        if (before_[i].sa_handler == SIG_IGN) continue;
        installed_[i] = ::sigaction(SIGNALS[i], &action, nullptr) == 0;
    }
}

temporaries_on_signal::~temporaries_on_signal() {
    const signals_held held;
    for (size_t i = 0; i < std::size(SIGNALS); ++i) {
        if (installed_[i]) ::sigaction(SIGNALS[i], &before_[i], nullptr);
    }
    remembered().clear();
}

void temporaries_on_signal::remember(const std::string& path) {
    remembered().push_back(path.c_str());
}

void temporaries_on_signal::forget(const std::string& path) {
    std::vector<const char*>& paths = remembered();
    paths.erase(std::remove(paths.begin(), paths.end(), path.c_str()), paths.end());
}

signals_held::signals_held() {
    const sigset_t set = signal_set();
    ::sigprocmask(SIG_BLOCK, &set, &before_);
}

signals_held::~signals_held() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace dir80_host
