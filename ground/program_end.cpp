// SPDX-License-Identifier: MIT
#include "ground/program_end.h"

#include <iostream>

namespace zumi {

// Turns the reason a run ended into a message, a word and an exit status, each by its own switch,
// so a new reason needs a place in all three. A refused start has no reason value and reports
// directly to the error stream.
std::string_view end_message(EndReason why) {
    switch (why) {
        case EndReason::brk: return "*Break*";
        case EndReason::illegal_function_call: return "Illegal function call";
        case EndReason::overflow: return "Overflow";
        // Farewell, exhausted, limit and desync give an empty message.
        default: return {};
    }
}

std::string_view end_word(EndReason why) {
    switch (why) {
        case EndReason::farewell: return "farewell";
        case EndReason::brk: return "break";
        case EndReason::illegal_function_call: return "error Illegal function call";
        case EndReason::overflow: return "error Overflow";
        case EndReason::exhausted: return "exhausted";
        case EndReason::limit: return "limit";
        case EndReason::desync: return "desync";
    }
    return {};
}

int exit_status(EndReason why) {
    switch (why) {
        case EndReason::farewell:
        case EndReason::exhausted:
        case EndReason::limit: return 0;
        // 130 is the shell convention for an interrupt: 128 plus signal 2.
        case EndReason::brk: return 130;
        case EndReason::illegal_function_call:
        case EndReason::overflow: return 1;
        case EndReason::desync: return 3;
    }
    return 1;
}

int refuse_start(std::string_view why) {
    std::cerr << "zumidox: " << why << '\n';
    // 2 is a status that exit_status never returns.
    return 2;
}

}  // namespace zumi
