// The orders of 並び替 over a list of keys. Each gives the new order as indices into the keys;
// the caller moves its cells or rows accordingly.
#pragma once

#include "core/text.h"

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tavomi {

enum class SortOrder {
    Text,       // ascending text order, ignoring case, width and kana
    Reading,    // text order of the readings (漢字順)
    Number,     // ascending by number (小さい順)
    NumberDesc, // descending by number (大きい順)
    Date,       // ascending by date (日付順)
    Reverse,    // the present order reversed (逆, 降順)
    Shuffle,    // random order (ランダム, 適当)
};

SortOrder sortOrderFor(TextView word);

// The reading of a text; false when none can be had.
using ReadingFn = std::function<bool(const Text& text, Text& reading)>;

// Comparison keys of the Japanese collation at secondary strength (letter case, width and
// hiragana/katakana make no difference); comparing two keys as byte strings compares the texts.
// False when the collator cannot be opened.
bool collationKeys(const std::vector<Text>& texts, std::vector<std::string>& keys);

// Ascending order of the keys by Shell sort with the gaps ..., 40, 13, 4, 1: equal keys keep
// the order that algorithm leaves them in.
std::vector<size_t> shellSortOrder(const std::vector<std::string>& keys);

// Order of a selection sort by number: each position in turn receives the first best key
// among the rest. Keys without a value (no number, no date) come first in both directions.
std::vector<size_t> selectionOrder(const std::vector<std::optional<double>>& keys, bool descending);

// A uniform shuffle: for n from the last index down to 1 the keys at floor(rnd × (n + 1)) and n
// are exchanged.
std::vector<size_t> shuffleOrder(size_t count, std::mt19937_64& rng);

// A date and time text (2004/1/2, 2004-01-02, 2004年1月2日, each optionally followed by a time
// 13:05 or 13:05:09, or a time alone; either width) as days since 1899-12-30 with the time as
// fraction.
bool dateValue(TextView text, double& value);

// The new order of the keys; false when the readings of 漢字順 cannot be had or the collator
// cannot be opened (nothing is to change then).
bool sortKeys(const std::vector<Text>& keys, SortOrder order, const ReadingFn& reading,
              std::mt19937_64& rng, std::vector<size_t>& out);

} // namespace tavomi
