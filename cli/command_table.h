// The command language as data: the menu table `List` and the leaf command
// table `TestList`. Dispatch, `help`, the on-disk menu tree and its help
// program are all derived from these two tables; nothing keeps a second list.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// A handler receives the full command text (path words single-spaced, then
// the arguments with the operator's spacing) and may modify it.
using Handler = void (*)(std::string& cmd);

struct ListElements {
    std::string command;    // accumulated text that selects the record
    std::string directory;  // relative to the menu root ("" for the top menu)
    std::string menupath;   // text that prefixes every later line in the menu
    std::string suffix;     // prompt suffix behind the AP name
};

// How a command's usage line is made: most runs never print one, so it is
// made when asked for, from the text its table row holds.
enum class UsageForm : std::uint8_t {
    Whole,      // the row's text is the line
    Synopsis,   // "Usage:" name " " synopsis
    Glued,      // "Usage:" name synopsis (no blank between)
    DropLast2,  // "Usage:" name without its final "-2", " ", synopsis
};

struct CmdElements {
    std::string name;
    Handler handler;
    UsageForm form = UsageForm::Whole;
    std::string_view text;     // the line, or the family row's synopsis
    std::string_view word;     // a profile family's row word, else empty
    std::uint8_t profile = 0;  // the security profile number, 0 outside that family

    std::string usage() const;
};

const std::vector<ListElements>& List();      // 75 records, three per menu
const std::vector<CmdElements>& TestList();   // 325 leaf commands

// Index of the first List record whose command path equals `path`.
std::optional<std::size_t> search_directory(std::string_view path);

// The TestList record whose name equals `name`, or null.
const CmdElements* find_command(std::string_view name);

// True when the command's arguments carry a secret (a password, key, pass
// phrase, shared secret or community): its lines run but stay out of the
// history.
bool carries_secret(const CmdElements& c);

// The leaf command that `line`, typed in the menu `menupath`, runs: the
// first leading run of its words that names one, as the parser finds it.
// Null when the line names none.
const CmdElements* line_command(std::string_view menupath, std::string_view line);

// The words the menu walker answers itself, when they make up the whole
// command text: at the top menu, or (the usage texts) reached by typing the
// rest of the path inside "config".
enum class WordKind {
    exit,   // ends the shell
    stay,   // nothing more: the top menu's "."
    help,   // runs the menu tree's help program
    usage,  // prints its text
};

struct SpecialWord {
    std::string_view path;
    WordKind kind;
    std::string_view text;  // what a usage word prints
    bool in_tree;           // also an entry of the on-disk menu tree
};

// The special word that `path` is, or null.
const SpecialWord* find_special(std::string_view path);
std::span<const SpecialWord> special_words();

// The last word of every menu's record that leaves it, and of the one that
// enters it again; the words that run the lines of a file; the prompt suffix
// of the top menu; the menu tree's help program, run in the menu's folder.
inline constexpr std::string_view kEndWord = "end";
inline constexpr std::string_view kAgainWord = ".";
inline constexpr std::string_view kInputWord = "<";
inline constexpr std::string_view kBatchWord = "batch";
inline constexpr std::string_view kTopSuffix = "#";
inline constexpr std::string_view kTreeProgram = ".tree";

// Prints the usage of `name` framed by carriage returns. Returns 0, or 1 for
// a name that is not in the table (nothing printed).
int help(std::string_view name);

// Handler of the leaf "cd": does nothing.
void cd(std::string& cmd);

}  // namespace shell
