// The device of the end-to-end tests: a fresh root made by mkroot, its
// daemon, a store client of the test's own to set up state and read back what
// the shell stored, and the shell run on it with piped input (no prompts: not
// a terminal). Each area's own device is a thin layer over this one that names
// the facts it starts from. Cases are rows: what the device held, the line
// typed, the whole output, and what the daemon holds afterwards.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "dbcom.h"
#include "harness.h"

namespace lxtest {

using Settings = std::vector<std::pair<std::string, std::string>>;

// What the device is before its daemon first starts.
struct DeviceFacts {
    std::string device_info;         // etc/device-info written whole; none: mkroot's own
    std::string product;             // product identifier in the manufacturing record; none: mkroot's own
    std::string region;              // the region etc/device-info names; none: mkroot's own
    bool config_unwritable = false;  // var/config cannot be replaced, so every save fails
    int run_limit_s = 40;            // how long one shell run may take
};

// The facts of a device whose manufacturing record names `product` (none:
// mkroot's own).
DeviceFacts with_product(const std::string& product, int run_limit_s = 40);
// The facts of a device sold for `region`.
DeviceFacts with_region(const std::string& region);

class Device {
public:
    explicit Device(const DeviceFacts& facts = {});
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    std::string get(const std::string& key);
    // Set and save, as a device that was configured so; nothing for none.
    void put(const Settings& settings);
    // Set only: held until the daemon next starts.
    void put_unsaved(const Settings& settings);
    // The shell's output for `input`; the shell is expected to end cleanly.
    std::string run(const std::string& input);
    // The output of one line (and of the answers that follow it).
    std::string one(const std::string& line) { return run(line + "\n"); }
    std::string saved() const { return root_.read("var/config"); }
    // What the device's encryption tool opens a stored secret to ("" when it
    // does not open).
    std::string decrypt(const std::string& sealed) const;
    // The secret stored under `key`, opened.
    std::string secret(const std::string& key) { return decrypt(get(key)); }
    // The text the device's encryption tool seals `plain` to.
    std::string seal(const std::string& plain) const;
    std::string log() const { return root_.read("var/log/messages"); }
    const TempRoot& root() const { return root_; }
    Daemon& daemon() { return *daemon_; }
    // The test's store client, for code called in the test's own process.
    dbcom::Handle* handle() { return h_.get(); }

private:
    void connect();
    std::string set(const Settings& settings);

    TempRoot root_;
    std::optional<Daemon> daemon_;
    dbcom::HandlePtr h_;
    int run_limit_s_;
};

// What `help` prints for a usage text.
std::string usage(const std::string& text);

// One shell run of `input` on `d`: it prints `expected`, and nothing is saved.
void expect_unsaved_run(Device& d, const std::string& input, const std::string& expected);

// A line typed and the whole text it prints.
using Lines = std::vector<std::pair<std::string, std::string>>;

// The lines typed one after another in one shell run on `d`: each prints the
// text paired with it, and nothing is saved.
void expect_lines(Device& d, const Lines& lines);

// Each command typed alone and then with " ?", in one shell run on `d`: both
// print the text paired with it, and nothing is saved.
void expect_alone_and_asked(Device& d, const Lines& commands);

// The model of a device that has only one.
enum class OneModel { plain };

// A row of a case table, on a device made from `Model` (an area's choice
// of product, whose first choice is `plain`).
template <class Model = OneModel> struct CaseRow {
    const char* why;
    Settings setup;    // stored before the shell starts
    std::string line;  // typed in the top menu, and any lines after it
    std::string out;   // the whole output
    Settings expect;   // held afterwards; none: the saved configuration is untouched
    Model model = Model::plain;
};

// One row on `d`.
template <class Model> void check_case_row(Device& d, const CaseRow<Model>& c)
{
    d.put(c.setup);
    const std::string before = d.saved();
    EXPECT_EQ(d.one(c.line), c.out);
    if (c.expect.empty()) {
        EXPECT_EQ(d.saved(), before) << "something was written";
    }
    for (const auto& [k, v] : c.expect)
        EXPECT_EQ(d.get(k), v) << k;
}

// Each row on a device of its own, made from the row's model: the row's
// setup stored, its line typed, its whole output printed, and afterwards its
// expected settings held.
template <class AreaDevice, class Model = OneModel> void run_case_rows(const std::vector<CaseRow<Model>>& rows)
{
    for (const CaseRow<Model>& c : rows) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.line);
        if constexpr (std::is_same_v<Model, OneModel>) {
            AreaDevice d;
            check_case_row(d, c);
        } else {
            AreaDevice d(c.model);
            check_case_row(d, c);
        }
    }
}

}  // namespace lxtest
