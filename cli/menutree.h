// The on-disk menu tree that the line editor completes against, and its help
// program, both derived from the command tables.
#pragma once

#include <string>

namespace shell {

// The text the help program prints: every menu with its commands and their
// usage lines.
std::string tree_text();

// Creates `menu_root` (the device's home/cli/menu) with one directory per
// menu and, in each, one entry per word that may be typed next: words that
// lead further are directories, final words empty files. Writes ".tree".
// Returns false with a message on stderr when the tree cannot be written.
bool write_menu_tree(const std::string& menu_root);

}  // namespace shell
