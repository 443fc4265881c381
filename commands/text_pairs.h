// Tables whose rows are two texts (a name and its code, a label and its key),
// kept as one run of characters and 16-bit offsets built at compile time.
// A row of two views would cost two pointers, two lengths and, in a
// position-independent binary, two relocations the loader applies at every
// start; here each text costs two bytes beside its characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace commands {

template <std::size_t Chars, std::size_t Rows>
struct PackedPairs {
    std::array<char, Chars> chars{};
    std::array<std::uint16_t, 2 * Rows + 1> starts{};  // first text of row i at 2i, second at 2i + 1
};

// Characters of every text of `rows` (Row: an aggregate of two views).
template <typename Row, std::size_t Rows>
constexpr std::size_t pair_chars(const std::array<Row, Rows>& rows)
{
    std::size_t n = 0;
    for (const auto& [first, second] : rows)
        n += first.size() + second.size();
    return n;
}

template <std::size_t Chars, typename Row, std::size_t Rows>
constexpr PackedPairs<Chars, Rows> pack_pairs(const std::array<Row, Rows>& rows)
{
    static_assert(Chars < 65536, "the offsets are 16 bits");
    PackedPairs<Chars, Rows> p;
    std::size_t n = 0;
    std::uint16_t at = 0;
    const auto put = [&](std::string_view text) {
        p.starts[n++] = at;
        for (char c : text)
            p.chars.at(at++) = c;
    };
    for (const auto& [first, second] : rows) {
        put(first);
        put(second);
    }
    p.starts[n] = at;
    return p;
}

// The rows of packed pairs read as values of Row, by index or in order.
template <typename Row>
class TextPairs {
public:
    template <std::size_t Chars, std::size_t Rows>
    constexpr explicit TextPairs(const PackedPairs<Chars, Rows>& p)
        : chars_(p.chars.data()), starts_(p.starts.data()), size_(Rows)
    {
    }

    constexpr std::size_t size() const { return size_; }
    constexpr Row operator[](std::size_t i) const { return Row{text(2 * i), text(2 * i + 1)}; }

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Row;

        constexpr iterator() = default;
        constexpr iterator(const TextPairs* table, std::size_t i) : table_(table), i_(i) {}
        constexpr Row operator*() const { return (*table_)[i_]; }
        constexpr iterator& operator++()
        {
            ++i_;
            return *this;
        }
        constexpr iterator operator++(int)
        {
            iterator was = *this;
            ++i_;
            return was;
        }
        constexpr bool operator==(const iterator&) const = default;

    private:
        const TextPairs* table_ = nullptr;
        std::size_t i_ = 0;
    };

    constexpr iterator begin() const { return {this, 0}; }
    constexpr iterator end() const { return {this, size_}; }

private:
    constexpr std::string_view text(std::size_t i) const
    {
        return {chars_ + starts_[i], std::size_t(starts_[i + 1] - starts_[i])};
    }

    const char* chars_;
    const std::uint16_t* starts_;
    std::size_t size_;
};

}  // namespace commands
