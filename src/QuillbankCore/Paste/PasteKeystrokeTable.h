#pragma once

#include "Platform/PasteKeystrokeSender.h"
#include "Platform/Workspace.h"

#include <optional>

// Which shortcut makes a window paste, told by its WM_CLASS. Terminals are known by name: a plain
// Ctrl+V would reach the shell in them. Every other window, and a window whose class is unknown,
// gets Ctrl+V.
class PasteKeystrokeTable final {
public:
    PasteKeystrokeTable() = delete;

    // Either part of the class may name the terminal, in any case: options such as "-name" or
    // "--class" change one part or the other.
    static PasteKeystroke forWindow(const std::optional<Workspace::WindowClass>& windowClass);
};
