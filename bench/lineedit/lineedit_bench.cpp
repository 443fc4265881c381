// Cost of the editor's core per key: typing a long command line, editing in
// its middle (each change redraws the line), recalling history, and Tab
// completion against a menu-sized listing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "editor.h"

namespace {

// Stands in for the terminal: key() hands out the bytes of a fixed string one per call, and
// write() only counts the bytes the editor would have sent.
class NullIo : public lineedit::KeyIo {
public:
    explicit NullIo(const std::string& keys) : keys_(keys) {}
    std::optional<unsigned char> key() override
    {
        if (at_ == keys_.size())
            return std::nullopt;
        return static_cast<unsigned char>(keys_[at_++]);
    }
    void write(std::string_view bytes) override { written += bytes.size(); }
    std::size_t written = 0;

private:
    // A reference, not a copy: the string given to the constructor must outlive the NullIo, as the
    // keys argument of run_keys does.
    const std::string& keys_;
    std::size_t at_ = 0;
};

// Ignores the text being completed and always offers the same 41 names; only "security-profile"
// begins with "sec", so the completion benchmark has one match among 40 others.
std::vector<std::string> menu(const std::string&)
{
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("command-word-" + std::to_string(i));
    names.push_back("security-profile");
    return names;
}

void run_keys(benchmark::State& state, const std::string& keys, lineedit::History& history)
{
    // One editor serves every iteration while each iteration gets a fresh NullIo, so the keys
    // replay from their first byte each time.
    lineedit::Editor editor(history, menu);
    const lineedit::SpecialChars sc{0x7f, 0x15, 0x04, 0x03, 0x1c};
    std::size_t written = 0;
    for (auto _ : state) {
        NullIo io(keys);
        auto r = editor.read_line("Lumbrix(conf-if-wlan2.4-security1)#", io, sc);
        benchmark::DoNotOptimize(r);
        written += io.written;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
    state.counters["bytes_out_per_line"] = benchmark::Counter(static_cast<double>(written) / state.iterations());
}

void BM_TypeLine(benchmark::State& state)
{
    lineedit::History h;
    run_keys(state, "config interface wlan 2.4GHz security-profile 1 ssid some-network-name\r", h);
}
BENCHMARK(BM_TypeLine);

void BM_EditMidLine(benchmark::State& state)
{
    // Typing 20 characters in the middle of a 70-character line.
    std::string keys = "config interface wlan 2.4GHz security-profile 1 ssid some-network-name";
    // Thirty Ctrl-B moves leave the cursor at column 40 of the 70, where the 20 letters go in
    // before the closing \r.
    keys += std::string(30, '\x02') + "abcdefghijklmnopqrst\r";
    lineedit::History h;
    run_keys(state, keys, h);
}
BENCHMARK(BM_EditMidLine);

void BM_HistoryRecall(benchmark::State& state)
{
    lineedit::History h;
    for (int i = 0; i < 20; ++i)
        h.add("config interface wlan 2.4GHz channel " + std::to_string(i));
    run_keys(state, std::string(20, '\x10') + "\r", h);  // Ctrl-P to the oldest
}
BENCHMARK(BM_HistoryRecall);

void BM_Complete(benchmark::State& state)
{
    lineedit::History h;
    run_keys(state, "config interface wlan 2.4GHz sec\t\r", h);
}
BENCHMARK(BM_Complete);

}  // namespace

BENCHMARK_MAIN();
