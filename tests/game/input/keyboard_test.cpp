// SPDX-License-Identifier: MIT
#include "game/input/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ground/program_end.h"
#include "game/input/keys.h"

namespace zumi {
namespace {

using trap::down, trap::left, trap::right, trap::up;

// A keyboard with the four arrows trapped as the game traps them; each handler logs its name.
struct Arrows {
    Arrows() {
        // The loop counts on the trap numbers of left and right lying between those of up and
        // down.
        for (int n = up; n <= down; ++n) keyboard.enable_key_event(n);
        bind(up, "up");
        bind(left, "left");
        bind(right, "right");
        bind(down, "down");
    }
    void bind(int n, std::string name) {
        // The handler keeps a pointer to this object, so an Arrows must not be copied or moved
        // once built: a copied handler would still log into the original.
        keyboard.set_key_handler(n, [this, name] { ran.push_back(name); });
    }
    // The names run by `boundaries` step boundaries, one handler at most per boundary.
    std::vector<std::string> deliver(int boundaries) {
        // The result is the whole log since construction and not just this call's share, which is
        // why a second call in the tests expects the earlier names again.
        for (int i = 0; i < boundaries; ++i) {
            const std::size_t before = ran.size();
            keyboard.deliver_pending_event();
            EXPECT_LE(ran.size(), before + 1) << "two handlers at one boundary";
        }
        return ran;
    }

    Keyboard keyboard;
    std::vector<std::string> ran;
};

using Names = std::vector<std::string>;

TEST(KeyEvents, PressesBetweenTwoBoundariesMergeAndKeepTheirOrder) {
    struct Case {
        std::string_view name;
        std::vector<Key> presses;
        Names first_boundary, all;
    };
    // A press whose event is already pending adds nothing, and the events run in the order of
    // their first presses: up, left, up gives up, then left.
    const Case cases[] = {
        {"three ups", {keys::up, keys::up, keys::up}, {"up"}, {"up"}},
        {"up then left", {keys::up, keys::left}, {"up"}, {"up", "left"}},
        {"up, left, up", {keys::up, keys::left, keys::up}, {"up"}, {"up", "left"}},
        {"all four", {keys::down, keys::right, keys::left, keys::up}, {"down"}, {"down", "right", "left", "up"}},
        {"the pad's arrows count by scan code", {Key{'8', 72}, keys::up, Key{'2', 80}}, {"up"}, {"up", "down"}},
        {"shifted arrows too", {Key{'4', 75}}, {"left"}, {"left"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Arrows a;
        for (const Key& k : c.presses) a.keyboard.press(k);
        EXPECT_EQ(a.deliver(1), c.first_boundary);
        // Five more boundaries exceed the three events that can remain, so a surplus run would
        // show up in the log.
        EXPECT_EQ(a.deliver(5), c.all);
        EXPECT_FALSE(a.keyboard.event_waiting());
        EXPECT_EQ(a.keyboard.poll_key(), "");  // trapped presses never reach the buffer
    }
}

TEST(KeyEvents, APressWhileItsHandlerRunsRunsItOnceMoreAtTheNextBoundary) {
    Arrows a;
    int runs = 0;
    a.keyboard.set_key_handler(up, [&] {
        // The event must be cleared before its handler runs. Were it cleared afterwards, the
        // presses made here would be lost and runs would stay at 1.
        if (++runs == 1) {
            a.keyboard.press(keys::up);
            a.keyboard.press(keys::up);  // merges with the one before
        }
    });
    a.keyboard.press(keys::up);
    a.keyboard.deliver_pending_event();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(a.keyboard.event_waiting());
    a.keyboard.deliver_pending_event();
    EXPECT_EQ(runs, 2);
    a.keyboard.deliver_pending_event();
    EXPECT_EQ(runs, 2);
}

TEST(KeyEvents, AnotherKeyPressedDuringAHandlerWaitsForTheNextBoundary) {
    Arrows a;
    a.keyboard.set_key_handler(up, [&] {
        a.ran.push_back("up");
        a.keyboard.press(keys::left);
    });
    a.keyboard.press(keys::up);
    EXPECT_EQ(a.deliver(1), (Names{"up"}));
    EXPECT_EQ(a.deliver(1), (Names{"up", "left"}));
}

TEST(KeyEvents, APressBetweenTrappingAndBindingIsDeliveredOnceBound) {
    Keyboard k;
    int runs = 0;
    k.enable_key_event(up);
    k.press(keys::up);
    k.press(keys::up);
    // The trap has taken the presses but no handler exists, so the event is held and not reported
    // as waiting. Binding makes it deliverable, and the two presses have merged into one run.
    k.deliver_pending_event();  // nothing to run yet
    EXPECT_FALSE(k.event_waiting());
    EXPECT_EQ(k.poll_key(), "");  // taken by the trap all the same
    k.set_key_handler(up, [&] { ++runs; });
    EXPECT_TRUE(k.event_waiting());
    k.deliver_pending_event();
    k.deliver_pending_event();
    EXPECT_EQ(runs, 1);
}

TEST(KeyEvents, BindingOrTrappingAgainDoesNotQueueAnEventTwice) {
    Arrows a;
    a.keyboard.press(keys::up);
    // The up event is still pending while its key is trapped again, bound again and trapped once
    // more through 0, which stands for all keys. Four boundaries leave room for a duplicate to
    // appear.
    a.keyboard.enable_key_event(up);
    a.bind(up, "up");
    a.keyboard.enable_key_event(0);
    EXPECT_EQ(a.deliver(4), (Names{"up"}));
}

TEST(KeyEvents, UntrappedKeysGoToTheBuffer) {
    Keyboard k;
    int runs = 0;
    k.set_key_handler(up, [&] { ++runs; });  // bound but not trapped
    k.press(keys::up);
    k.deliver_pending_event();
    EXPECT_EQ(runs, 0);
    // The braces matter: they build the two characters NUL and 72, whereas parentheses would mean
    // a count of zero characters.
    EXPECT_EQ(k.poll_key(), (std::string{'\0', 72}));
}

TEST(KeyEvents, EnablingAllTrapsTakesTheFunctionKeysToo) {
    Keyboard k;
    k.enable_key_event(0);
    k.press(keys::function(1));
    k.press(keys::function(10));
    k.press(keys::up);
    k.press(keys::printable('y'));
    EXPECT_EQ(k.poll_key(), "y");
    EXPECT_EQ(k.poll_key(), "");
    int runs = 0;
    // F1 was pressed first but has no handler, and it must not hold up F10, whose event was kept
    // until this binding.
    k.set_key_handler(10, [&] { ++runs; });
    k.deliver_pending_event();
    EXPECT_EQ(runs, 1);
}

TEST(KeyEvents, KeyNumbersOutOfRangeAreAnIllegalFunctionCall) {
    // True only for a ProgramEnd with this one reason; a call that returns normally gives false
    // and fails the expectation.
    const auto illegal = [](auto call) {
        try {
            call();
        } catch (const ProgramEnd& end) {
            return end.why == EndReason::illegal_function_call;
        }
        return false;
    };
    Keyboard k;
    // Trapping accepts 0 to 14, where 0 means all keys. Binding starts at 1, as a handler belongs
    // to a single key.
    EXPECT_TRUE(illegal([&] { k.enable_key_event(15); }));
    EXPECT_TRUE(illegal([&] { k.enable_key_event(-1); }));
    EXPECT_TRUE(illegal([&] { k.set_key_handler(0, [] {}); }));
    EXPECT_TRUE(illegal([&] { k.set_key_handler(15, [] {}); }));
    EXPECT_TRUE(illegal([&] { k.set_key_handler(-1, [] {}); }));
    // Only the low eight bits of a handler's key number count.
    int runs = 0;
    k.set_key_handler(256 + up, [&] { ++runs; });
    k.enable_key_event(up);
    k.press(keys::up);
    k.deliver_pending_event();
    EXPECT_EQ(runs, 1);
}

TEST(KeyPolling, TextOfEachKindOfKey) {
    struct Case {
        std::string_view name;
        Key key;
        std::string text;
    };
    const Case cases[] = {
        {"letter", keys::printable('y'), "y"},
        {"capital", keys::printable('N'), "N"},
        {"digit", keys::printable('3'), "3"},
        {"enter", keys::enter, "\r"},
        {"escape", keys::esc, "\x1b"},
        {"space", keys::space, " "},
        {"F1", keys::function(1), std::string{'\0', 59}},
        {"F10", keys::function(10), std::string{'\0', 68}},
        {"cursor up, not trapped", keys::up, std::string{'\0', 72}},
        {"cursor down, not trapped", keys::down, std::string{'\0', 80}},
        {"pad 2 with Num Lock, not trapped", Key{'2', 80}, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Keyboard k;
        EXPECT_EQ(k.poll_key(), "");
        k.press(c.key);
        // A key without a character gives NUL and its scan code. Both come from one poll, so the
        // next one must already be empty.
        EXPECT_EQ(k.poll_key(), c.text);
        EXPECT_EQ(k.poll_key(), "");
    }
}

TEST(KeyPolling, TheBufferHolds15KeysOldestFirst) {
    Keyboard k;
    const std::string typed = "abcdefghijklmnopq";  // 17 keys
    for (const char c : typed) k.press(keys::printable(c));
    std::string read;
    for (std::string t = k.poll_key(); !t.empty(); t = k.poll_key()) read += t;
    // With the buffer full, new keys are dropped and the old ones kept: a to o are read, p and q
    // are gone.
    EXPECT_EQ(read, typed.substr(0, 15));
    k.press(keys::printable('z'));  // room again
    EXPECT_EQ(k.poll_key(), "z");
    k.press(keys::printable('w'));
    k.clear_buffer();
    EXPECT_EQ(k.poll_key(), "");
}

TEST(KeyPolling, BreakIsReportedOnceAheadOfTheBuffer) {
    Keyboard k;
    int stops = 0;
    k.on_break([&] { ++stops; });
    k.press(keys::printable('1'));
    k.press(keys::brk);
    EXPECT_EQ(stops, 1);  // the sound is cut off at the press
    // Break is held in a flag outside the buffer, so it is read before the 1 although it was
    // pressed later.
    EXPECT_EQ(k.poll_key(), "\x03");
    EXPECT_EQ(k.poll_key(), "1");
    EXPECT_FALSE(k.take_break());  // the poll consumed it

    k.press(keys::brk);
    k.press(keys::brk);  // one flag, not a count
    EXPECT_TRUE(k.take_break());
    EXPECT_FALSE(k.take_break());
    EXPECT_EQ(k.poll_key(), "");
    // The callback runs at each press, three in all, even though the last two presses set just one
    // flag.
    EXPECT_EQ(stops, 3);
}

TEST(KeyPolling, BreakIsNotTrappable) {
    Keyboard k;
    // Even with all traps on, Break queues no event and still reaches the poll.
    k.enable_key_event(0);
    k.press(keys::brk);
    EXPECT_FALSE(k.event_waiting());
    EXPECT_EQ(k.poll_key(), "\x03");
}

}  // namespace
}  // namespace zumi
