#include "delivery/TerminalKeys.h"

#include <QLatin1StringView>

#include <array>

namespace {

constexpr QKeyCombination kTerminalPaste(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V);
// xterm and urxvt paste the PRIMARY selection with Shift+Insert and have no clipboard paste key
// of their own by default.
constexpr QKeyCombination kPrimaryPaste(Qt::ShiftModifier, Qt::Key_Insert);

struct Terminal {
    const char* wmClass; // the class or instance name, in lower case
    QKeyCombination paste;
};

// GNOME Terminal, Konsole, xterm, Alacritty, kitty, Xfce Terminal, Terminator, Tilix, urxvt, st
// and WezTerm.
constexpr std::array kTerminals{
    Terminal{"gnome-terminal", kTerminalPaste},
    Terminal{"gnome-terminal-server", kTerminalPaste},
    Terminal{"konsole", kTerminalPaste},
    Terminal{"xterm", kPrimaryPaste},
    Terminal{"alacritty", kTerminalPaste},
    Terminal{"kitty", kTerminalPaste},
    Terminal{"xfce4-terminal", kTerminalPaste},
    Terminal{"terminator", kTerminalPaste},
    Terminal{"tilix", kTerminalPaste},
    Terminal{"com.gexperts.tilix", kTerminalPaste},
    Terminal{"urxvt", kPrimaryPaste},
    Terminal{"rxvt", kPrimaryPaste},
    Terminal{"st", kTerminalPaste},
    Terminal{"st-256color", kTerminalPaste},
    Terminal{"org.wezfurlong.wezterm", kTerminalPaste},
};

} // namespace

namespace TerminalKeys {

std::optional<QKeyCombination> pasteKeys(const FrontWindowInfo& window) {
    for (const Terminal& terminal : kTerminals) {
        if (window.wmClass.compare(QLatin1StringView(terminal.wmClass), Qt::CaseInsensitive) == 0 ||
            window.wmInstance.compare(QLatin1StringView(terminal.wmClass), Qt::CaseInsensitive) ==
                0)
            return terminal.paste;
    }
    return std::nullopt;
}

bool pastesPrimary(QKeyCombination paste) {
    return paste == kPrimaryPaste;
}

} // namespace TerminalKeys
