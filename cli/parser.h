// The token parser: walks the words of a line, moves between the menus of
// `List`, finds leaf commands in `TestList` and calls their handlers with the
// complete command text, and hands everything else to the system command
// interpreter. Lines of any length work: no buffer here has a fixed size.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "command_table.h"

namespace shell {

// What the parser does to the outside world: run a leaf command's handler and
// hand a line to the system command interpreter. Tests observe both.
struct ParserHooks {
    std::function<void(const CmdElements&, std::string&)> call = [](const CmdElements& c, std::string& text) {
        c.handler(text);
    };
    std::function<void(const std::string&)> system;  // empty: shell::run_system
};

class Parser {
public:
    explicit Parser(ParserHooks hooks = {}) : hooks_(std::move(hooks)) {}

    // Processes one normalised line (already stripped and added to history).
    void process_line(std::string line);

    // Enters the menu at the start of the shell: the top menu.
    void start();

private:
    void take(const std::string& token, int index, int count);
    void cd_path();
    bool leaf();
    void batch();
    void redirect();
    void run_file(const std::string& filename, std::string prefix);
    void enter_menu(std::size_t record);
    void back_to_menu();

    void system(const std::string& line);

    ParserHooks hooks_;
    std::string p_;         // the line being processed, or the file line being run
    std::size_t args_ = 0;  // offset in p_ where a leaf's arguments begin
    std::string cmdbuf_;
    int remaining_ = 0;     // tokens of p_ after the current one
    bool done_ = false;     // the line is finished: a command or a file ran
};

// True while the lines of a batch file or a "<" redirection run: nothing
// is drawn for the operator to watch then.
bool running_file();

// Strips leading and trailing blanks (32 only).
std::string normalise(std::string_view line);

}  // namespace shell
