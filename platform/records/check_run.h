// SPDX-License-Identifier: MIT
#pragma once
// --check: records replayed headless with every check, a line each, for a player, a
// tournament or a test to trust them by.
#include <ostream>
#include <string>
#include <vector>

namespace zumi {

// Checks each record in turn: "FILE: 3 games, best 468 of 468 dots, 1 win in 2:11, checks
// passed" on `out`, or where it parts from its game; a file that cannot be read is told on
// `errors`. Returns 0 when every record passed, 3 when any did not, 2 when any cannot be read.
int check_records(const std::vector<std::string>& files, std::ostream& out, std::ostream& errors);

}  // namespace zumi
