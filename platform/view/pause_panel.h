// SPDX-License-Identifier: MIT
#pragma once
// The pause as a front-end shows it: a framed panel over the game's cells that lists the keys
// of a game played or of a replay, and what a key typed at the pause asks for. The front-end
// waits and routes the keys; the game's cells are never touched.
#include <optional>
#include <string>
#include <vector>

#include "game/input/keys.h"
#include "platform/view/fitted_rows.h"

namespace zumi {

// A framed box around `lines` (a title, centred, then a column of lines) in the panel's
// colours, centred across the 80 columns; centred on the 25 rows too, or from row `top`.
void lay_panel(ScreenCells& cells, const std::vector<std::string>& lines, std::optional<int> top = std::nullopt);

enum class PanelSound { none, on, off };

// What a key typed at the pause asks for.
enum class PauseAction { none, go_on, quit, sound, step, step_back };

class PausePanel {
public:
    explicit PausePanel(bool replay) : replay_(replay) {}

    // The panel's lines: "Paused", then the keys; m names what it would do to the sound.
    std::vector<std::string> lines(PanelSound sound) const;
    // In a game played, q and Esc are the way out: they open the pause, which names the quit key.
    bool opens(const Key& key) const;
    // The key's meaning at the pause (p, a command of the terminal's, is not among them).
    PauseAction action(const Key& key) const;

private:
    bool replay_;
};

}  // namespace zumi
