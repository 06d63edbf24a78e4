#pragma once
// The script of a headless run: the display kind, the start time, the limit, and the presses
// and screen dumps with the moments they are due.
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ground/timeline.h"
#include "game/input/keys.h"

namespace zumi {

// A moment of the run: a tick, the end of player step N, or the start of question N's polling.
struct When {
    enum class Kind { tick, player_step, question } kind = Kind::tick;
    std::uint64_t value = 0;
};

struct ScriptPress {
    When when;
    Key key;
};

// `at pN expect HASH`: the cell hash that player step N must end with.
struct Expect {
    std::uint64_t step = 0;
    std::uint64_t hash = 0;
};

struct Script {
    std::uint8_t equipment = 0x20;
    std::int64_t start_hundredths = 10LL * 3600 * 100;
    Tick limit = 3600 * ticks_per_second;
    std::vector<ScriptPress> presses;  // in script order
    std::vector<When> screens;
    std::vector<Expect> expects;
};

// The 16 lower-case hexadecimal digits of a cell hash.
std::string hash_text(std::uint64_t hash);

// A malformed script: the file, the line and the fault, ready to print.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Script parse_script(std::istream& in, const std::string& file_name);
Script load_script(const std::string& path);

}  // namespace zumi
