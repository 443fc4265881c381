// A listing's reads done up front: every subtree it shows in one iterate,
// the monitor values it prints in one get, and the secrets it masks or
// shows opened in one run of the encryption tool. The date utility and the
// encryption tool are started as soon as they can be and run while the
// shell goes on; their results are waited for where they are shown. While a Prefetch lives, the displays
// take what it holds instead of asking the daemon key by key; a prefetch
// that could not be read holds nothing, and the displays then ask (and
// report failures) as they do on their own.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/utility.h"

namespace commands::show {

using Rows = std::vector<std::pair<std::string, std::string>>;

class Prefetch {
public:
    Prefetch(std::span<const std::string_view> subtrees, std::span<const std::string_view> values);
    ~Prefetch();
    Prefetch(const Prefetch&) = delete;
    Prefetch& operator=(const Prefetch&) = delete;
};

// Key and value (tokens 1 and 2 of each line, as on the wire) of the rows
// under `pattern`, in key order; nothing when no prefetch holds the subtree.
std::optional<Rows> prefetched_subtree(std::string_view pattern);

// Token 2 of `key`'s line, "" when it has none; nothing when no prefetch
// covers the key.
std::optional<std::string> prefetched_value(std::string_view key);

// The value of `key` as read_token gives it (its failure reported the same
// way), from the prefetch when one covers the key.
std::optional<std::string> read_value(std::string_view key);

// What the device's date utility printed: from the run the prefetch
// started when one is open (once), else from a run of its own.
UtilityResult date_output();

// What the encryption tool opens `sealed` to: from the prefetch's one run
// when a prefetch is open, else by a run of its own.
std::string opened_secret(const std::string& sealed);

}  // namespace commands::show
