#include "delivery/TerminalKeys.h"

#include <QLatin1StringView>

#include <array>

namespace {

// Terminals with clipboard keys of their own: Ctrl+Shift+C copies, Ctrl+Shift+V pastes.
constexpr TerminalKeys::Keys kClipboardKeys{
    QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_C),
    QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V), false};
// xterm-likes have no clipboard keys: their selection is PRIMARY, and Shift+Insert pastes it.
// Shift+Insert pastes in every terminal known here (PRIMARY or CLIPBOARD), so a terminal
// outside the table gets these keys, with the text in both selections.
constexpr TerminalKeys::Keys kPrimaryKeys{std::nullopt,
                                          QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert), true};

struct Terminal {
    const char* wmClass; // the class or instance name, in lower case
    TerminalKeys::Keys keys;
};

// GNOME Terminal, Konsole, xterm, Alacritty, kitty, Xfce Terminal, LXTerminal, Terminator,
// Tilix, urxvt, st and WezTerm.
constexpr std::array kTerminals{
    Terminal{"gnome-terminal", kClipboardKeys},
    Terminal{"gnome-terminal-server", kClipboardKeys},
    Terminal{"konsole", kClipboardKeys},
    Terminal{"xterm", kPrimaryKeys},
    Terminal{"alacritty", kClipboardKeys},
    Terminal{"kitty", kClipboardKeys},
    Terminal{"xfce4-terminal", kClipboardKeys},
    Terminal{"lxterminal", kClipboardKeys},
    Terminal{"terminator", kClipboardKeys},
    Terminal{"tilix", kClipboardKeys},
    Terminal{"com.gexperts.tilix", kClipboardKeys},
    Terminal{"urxvt", kPrimaryKeys},
    Terminal{"rxvt", kPrimaryKeys},
    Terminal{"st", kClipboardKeys},
    Terminal{"st-256color", kClipboardKeys},
    Terminal{"org.wezfurlong.wezterm", kClipboardKeys},
};

} // namespace

namespace TerminalKeys {

std::optional<Keys> of(const FrontWindowInfo& window) {
    for (const Terminal& terminal : kTerminals) {
        const QLatin1StringView name(terminal.wmClass);
        if (window.wmClass.compare(name, Qt::CaseInsensitive) == 0 ||
            window.wmInstance.compare(name, Qt::CaseInsensitive) == 0)
            return terminal.keys;
    }
    if (window.holdsPseudoTerminal)
        return kPrimaryKeys;
    return std::nullopt;
}

} // namespace TerminalKeys
