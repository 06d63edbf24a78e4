// SPDX-License-Identifier: MIT
#pragma once
// The script of a headless run: the display kind, the start time, the limit, and the presses
// and screen dumps with the moments they are due.
#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ground/timeline.h"
#include "game/input/keys.h"
#include "game/screen/display.h"

namespace zumi {

struct ScriptFile;

// A moment of the run: a tick, the end of player step N, or the start of question N's polling.
struct When {
    enum class Kind : std::uint8_t { tick, player_step, question } kind = Kind::tick;
    std::uint64_t value = 0;
};

// Laid out to take 16 bytes: a day of presses is held whole.
struct ScriptPress {
    When::Kind kind = When::Kind::tick;
    Key key;
    std::uint64_t value = 0;

    When when() const { return When{kind, value}; }
};

// `at pN expect HASH`: the cell hash that player step N must end with.
struct Expect {
    std::uint64_t step = 0;
    std::uint64_t hash = 0;
};

// The first player step without a hash, of checks told in order of step: a record holds the
// hash of every step it played, from the first.
class StepsHashed {
public:
    void saw(std::uint64_t step) {
        if (missing_ != 0) return;
        if (step > next_) missing_ = next_;
        else if (step == next_) ++next_;
    }
    // 0: none is missing.
    std::uint64_t first_missing() const { return missing_; }

private:
    std::uint64_t next_ = 1, missing_ = 0;
};

// What the lines `display`, `start` and `limit` set.
struct ScriptSettings {
    Display display = Display::colour;
    std::int64_t start_hundredths = 10LL * 3600 * 100;
    Tick limit = 3600 * ticks_per_second;
};

struct Script : ScriptSettings {
    // Held in memory, unless `file` is set: then they are read from the file as the run goes.
    std::deque<ScriptPress> presses;  // in script order; a deque grows without copying itself
    std::vector<Expect> expects;
    std::vector<When> screens;
    // A record cut by a crash while it was written: the unfinished last line, left out; 0 for none.
    int cut_in_line = 0;
    std::shared_ptr<const ScriptFile> file;
};

// What one line holds beside a setting.
struct ScriptLine {
    enum class Holds : std::uint8_t { nothing, press, screen, expect } holds = Holds::nothing;
    ScriptPress press;
    When screen;
    Expect expect;
};

// The 16 lower-case hexadecimal digits of a cell hash.
std::string hash_text(std::uint64_t hash);

// No line of a script comes near this; a longer one is refused rather than read into memory.
inline constexpr std::size_t longest_script_line = 64 * 1024;

// A run numbers its presses in 32 bits.
inline constexpr std::uint64_t most_presses = 0xffffffff;

// A malformed script, or one that cannot be read to its end: the file, the line and the
// fault, ready to print.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Script parse_script(std::istream& in, const std::string& file_name);
// One more line of a script, line `number` of its file (a record read as it grows).
void parse_script_line(std::string_view line, int number, const std::string& file_name, Script& script);
// Line `number` of a script: its setting goes to `settings`, anything else is given back.
ScriptLine parse_line_of(std::string_view line, int number, const std::string& file_name, ScriptSettings& settings);
// What a line already found sound holds, and its moment's kind, told without reading its
// numbers and names.
ScriptLine::Holds holds_of(std::string_view line, When::Kind& kind);
// Adds what a line holds to the script's lists.
void hold(const ScriptLine& line, int number, const std::string& file_name, Script& script);

ScriptError script_fault(const std::string& file_name, const std::string& what);
ScriptError line_fault(const std::string& file_name, int number, const std::string& what);

// How a last line without its line end is taken: as written (a script made by hand may end
// so), or as the cut of a record written line by line, left out.
enum class UnfinishedLine { parse, leave_out };
// Whether the presses and checks stay in the file, read as the run goes (a file that cannot
// be read again, a pipe, is held whole all the same), or are held whole in memory.
enum class Reading { as_run_goes, whole };
Script load_script(const std::string& path, UnfinishedLine unfinished = UnfinishedLine::parse,
                   Reading reading = Reading::as_run_goes);

}  // namespace zumi
