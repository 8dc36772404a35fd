// Random sequences of keys, typing, clicks, drags, scrolling, selections and edit commands from
// a fixed seed: after every step the editor's invariants hold and no byte outside the edited
// range changed.
#include "../../fuzz/hexedit_driver.h"

#include <random>

#include <gtest/gtest.h>

namespace {

TEST(HexEditorProperty, RandomSessionsKeepTheInvariants) {
    std::mt19937 rng(20261231);
    struct Session { int size, perRow, rows; };
    const Session sessions[] = {{100, 16, 5}, {0, 16, 3}, {1, 1, 1}, {300, 16, 10}, {47, 7, 4}, {64, 85, 2}, {200, 33, 7}};
    for (const Session& s : sessions) {
        hexedit_drive::Driver driver(s.size, s.perRow, s.rows, rng());
        for (int step = 0; step < 600; ++step) {
            hexedit_drive::Action a;
            a.op = static_cast<std::uint8_t>(rng());
            a.arg = static_cast<std::uint32_t>(rng());
            const std::string broken = driver.Step(a);
            ASSERT_EQ(broken, "") << "session of " << s.size << " bytes, step " << step;
        }
    }
}

}  // namespace
