/*
 * Keeps the elements of a list, table or dictionary variable in forms that can be read and written
 * one element at a time and joined back into the whole text. ElementList packs each element into a
 * 64-bit slot tagged by its top two bits: up to three units inline, a plainly written whole number
 * as sign and magnitude, or an offset and length into a shared character pool. The pool's dead
 * units are counted and compacted away. TableForm splits rows at CR LF and keeps each as raw text
 * until one of its cells is written, when that row becomes an ElementList. DictForm indexes key
 * lines by their Latin-case-folded key, and ElementForm holds one of the three and builds the
 * joined text lazily in whole(), which changed() clears before each write.
 */
#include "core/elements.h"

#include "core/arrays.h"

#include <limits>

namespace tavomi {

namespace {

// Slot layout: the top two bits say what the slot holds.
constexpr uint64_t kTagPool = 0;  // offset (bits 0-31) and length (bits 32-61) in the pool
// Magnitudes stay below 10^15, which is under 2^50, so bits 0-49 hold them and bit 61 is free for
// the sign.
constexpr uint64_t kTagWhole = 1; // a whole number written plainly: sign bit 61, magnitude
constexpr uint64_t kTagShort = 2; // up to three units in bits 0-47, length in bits 48-49
// A short slot of length 0, which is the empty element.
constexpr uint64_t kEmptySlot = kTagShort << 62;
constexpr uint64_t kMaxPool = std::numeric_limits<uint32_t>::max();
// The 30 bits of length sit between the offset (bits 0-31) and the tag (bits 62-63).
constexpr uint64_t kMaxPooledLength = (uint64_t{1} << 30) - 1;

uint64_t tagOf(uint64_t s) {
    return s >> 62;
}
size_t pooledLength(uint64_t s) {
    return static_cast<size_t>((s >> 32) & kMaxPooledLength);
}
size_t pooledOffset(uint64_t s) {
    return static_cast<size_t>(s & 0xFFFFFFFFu);
}

// Digits of a whole number written the plain way (no leading zero, no "+", no "-0", at most
// 15 digits); such a text is rebuilt exactly from its number.
bool plainWhole(TextView v, uint64_t& magnitude, bool& negative) {
    size_t i = 0;
    negative = !v.empty() && v[0] == u'-';
    if (negative) i = 1;
    size_t digits = v.size() - i;
    if (digits == 0 || digits > 15) return false;
    // Rejects "007", "-0" and a lone "-" (no digits). "-1234" gives magnitude 1234 with negative
    // true.
    if (v[i] == u'0' && (digits > 1 || negative)) return false;
    magnitude = 0;
    for (; i < v.size(); ++i) {
        if (v[i] < u'0' || v[i] > u'9') return false;
        magnitude = magnitude * 10 + static_cast<uint64_t>(v[i] - u'0');
    }
    return true;
}

// The digits of the magnitude plus one for the sign, so -1234 counts 5.
size_t wholeLength(uint64_t s) {
    uint64_t m = s & ((uint64_t{1} << 50) - 1);
    size_t n = (s >> 61) & 1 ? 2 : 1;
    while (m >= 10) {
        m /= 10;
        ++n;
    }
    return n;
}

size_t slotLength(uint64_t s) {
    switch (tagOf(s)) {
    case kTagPool:
        return pooledLength(s);
    case kTagWhole:
        return wholeLength(s);
    default:
        // Short slots keep their length in bits 48-49.
        return static_cast<size_t>((s >> 48) & 3);
    }
}

} // namespace

ElementList::ElementList(TextView text) {
    size_t b = 0;
    // The loop runs once past the end so the last element is stored. An empty text gives one empty
    // element, and "a,,b" gives three.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u',' && text[i] != u'、' && text[i] != u'，') continue;
        uint64_t slot = kEmptySlot;
        encode(text.substr(b, i - b), slot); // cannot fail: the text is smaller than the limit
        slots_.push_back(slot);
        b = i + 1;
    }
}

bool ElementList::encode(TextView v, uint64_t& slot) {
    // Up to three units go inline even when they are digits, at 16 bits each. For "ab", 'a' sits
    // in bits 0-15 and 'b' in bits 16-31.
    if (v.size() <= 3) {
        uint64_t s = (kTagShort << 62) | (static_cast<uint64_t>(v.size()) << 48);
        for (size_t k = 0; k < v.size(); ++k) s |= static_cast<uint64_t>(v[k]) << (16 * k);
        slot = s;
        return true;
    }
    uint64_t magnitude = 0;
    bool negative = false;
    // Longer texts that are plain whole numbers take no pool space.
    if (plainWhole(v, magnitude, negative)) {
        slot = (kTagWhole << 62) | (negative ? uint64_t{1} << 61 : 0) | magnitude;
        return true;
    }
    if (v.size() > kMaxPooledLength) return false;
    // When the pool would pass 32-bit offsets, dead units are compacted out first. Only if the
    // text still does not fit does the store fail.
    if (pool_.size() + v.size() > kMaxPool) {
        compact();
        if (pool_.size() + v.size() > kMaxPool) return false;
    }
    // The new text goes at the pool's end, and old pool contents are never overwritten in place.
    slot = (kTagPool << 62) | (static_cast<uint64_t>(v.size()) << 32) | pool_.size();
    pool_.append(v);
    return true;
}

void ElementList::release(uint64_t slot) {
    // Only pooled text leaves dead units behind; its characters stay in the pool until compact.
    if (tagOf(slot) == kTagPool) garbage_ += pooledLength(slot);
}

// Copies each live pooled element into a fresh pool in slot order and points its slot at the new
// offset, so every released unit is dropped.
void ElementList::compact() {
    Text fresh;
    fresh.reserve(pool_.size() - garbage_);
    for (uint64_t& s : slots_) {
        if (tagOf(s) != kTagPool) continue;
        size_t len = pooledLength(s);
        size_t at = fresh.size();
        fresh.append(pool_, pooledOffset(s), len);
        s = (kTagPool << 62) | (static_cast<uint64_t>(len) << 32) | at;
    }
    pool_ = std::move(fresh);
    garbage_ = 0;
}

void ElementList::appendAt(size_t i, Text& out) const {
    uint64_t s = slots_[i];
    switch (tagOf(s)) {
    case kTagPool:
        out.append(pool_, pooledOffset(s), pooledLength(s));
        return;
    case kTagWhole: {
        uint64_t m = s & ((uint64_t{1} << 50) - 1);
        // Twenty units hold the at most 15 digits. They are made lowest first and written out
        // reversed after the sign.
        char16_t digits[20];
        size_t n = 0;
        do {
            digits[n++] = static_cast<char16_t>(u'0' + m % 10);
            m /= 10;
        } while (m);
        if ((s >> 61) & 1) out.push_back(u'-');
        while (n) out.push_back(digits[--n]);
        return;
    }
    default: {
        size_t n = static_cast<size_t>((s >> 48) & 3);
        for (size_t k = 0; k < n; ++k)
            out.push_back(static_cast<char16_t>((s >> (16 * k)) & 0xFFFF));
        return;
    }
    }
}

Text ElementList::at(size_t i) const {
    Text out;
    if (i < slots_.size()) appendAt(i, out);
    return out;
}

void ElementList::resize(size_t n) {
    // Shrinking releases the pool text of the dropped elements, and growing adds empty slots.
    if (n < slots_.size())
        for (size_t i = n; i < slots_.size(); ++i) release(slots_[i]);
    slots_.resize(n, kEmptySlot);
}

bool ElementList::set(size_t i, TextView v) {
    uint64_t slot = kEmptySlot;
    // The new element is stored before the old one is released, so a failed store leaves element i
    // as it was.
    if (!encode(v, slot)) return false;
    release(slots_[i]);
    slots_[i] = slot;
    // Compaction runs once more than 4096 units, and more than half the pool, are dead.
    if (garbage_ > 4096 && garbage_ > pool_.size() / 2) compact();
    return true;
}

size_t ElementList::joinedLength() const {
    // Counts one comma between each pair of elements.
    size_t n = slots_.empty() ? 0 : slots_.size() - 1;
    for (uint64_t s : slots_) n += slotLength(s);
    return n;
}

void ElementList::appendJoined(Text& out) const {
    // Separators come out as plain "," whatever the text was split at.
    out.reserve(out.size() + joinedLength());
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (i) out.push_back(u',');
        appendAt(i, out);
    }
}

TableForm::TableForm(TextView text) {
    // An empty text still makes one empty row, and each CR LF starts another.
    size_t b = 0;
    while (true) {
        size_t p = text.find(kCrLf, b);
        rows_.push_back(
            Row{Text(text.substr(b, (p == TextView::npos ? text.size() : p) - b)), nullptr});
        if (p == TextView::npos) break;
        b = p + 2;
    }
}

// Cells are copied deeply, so the copy can be written without touching the original.
TableForm::TableForm(const TableForm& o) {
    rows_.reserve(o.rows_.size());
    for (const Row& r : o.rows_)
        rows_.push_back(Row{r.raw, r.cells ? std::make_unique<ElementList>(*r.cells) : nullptr});
}

Text TableForm::cell(size_t r, size_t c) const {
    Text out;
    if (r >= rows_.size()) return out;
    const Row& row = rows_[r];
    // A c beyond the row's last cell gives an empty text.
    if (row.cells) {
        if (c == 0)
            row.cells->appendJoined(out);
        else if (c <= row.cells->size())
            row.cells->appendAt(c - 1, out);
        return out;
    }
    if (c == 0) return normaliseCommas(row.raw);
    return looseElementAt(row.raw, c);
}

void TableForm::resizeRows(size_t n) {
    rows_.resize(n);
}

void TableForm::setRow(size_t r, TextView v) {
    // A row written with line breaks in it is several rows from then on.
    size_t p = v.find(kCrLf);
    // The text before the first CR LF replaces row r and drops its cells, and each further line is
    // inserted after it in order. For example, "a\r\nb" written to row 2 makes row 2 "a" and a new
    // row 3 "b".
    rows_[r].raw = Text(v.substr(0, p));
    rows_[r].cells.reset();
    std::vector<Row> more;
    while (p != TextView::npos) {
        size_t b = p + 2;
        p = v.find(kCrLf, b);
        more.push_back(
            Row{Text(v.substr(b, p == TextView::npos ? TextView::npos : p - b)), nullptr});
    }
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(r) + 1,
                 std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

bool TableForm::setCell(size_t r, size_t c, TextView v) {
    Row& row = rows_[r];
    // The first write to a row splits its raw text into cells, and the raw text is no longer used.
    if (!row.cells) {
        auto cells = std::make_unique<ElementList>(row.raw);
        row.cells = std::move(cells);
        row.raw = Text();
    }
    // Writing past the last cell pads the row with empty cells; c is 1-based.
    if (row.cells->size() < c) row.cells->resize(c);
    return row.cells->set(c - 1, v);
}

Text TableForm::join() const {
    // Reserves the exact length: the rows plus two units for each CR LF between them.
    size_t n = rows_.empty() ? 0 : 2 * (rows_.size() - 1);
    for (const Row& row : rows_) n += row.cells ? row.cells->joinedLength() : row.raw.size();
    Text out;
    out.reserve(n);
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (i) out.append(kCrLf);
        if (rows_[i].cells)
            rows_[i].cells->appendJoined(out);
        else
            out.append(rows_[i].raw);
    }
    return out;
}

DictForm::DictForm(TextView text) {
    // An empty text has no lines, so join gives it back empty.
    if (text.empty()) return;
    size_t b = 0;
    while (true) {
        size_t p = text.find(kCrLf, b);
        TextView line = text.substr(b, (p == TextView::npos ? text.size() : p) - b);
        size_t eq = line.find(u'=');
        // Lines without "=" are kept but not indexed. emplace keeps the index of the first line of
        // a repeated key.
        if (eq != TextView::npos)
            index_.emplace(foldLatinCase(line.substr(0, eq)), static_cast<uint32_t>(lines_.size()));
        lines_.emplace_back(line);
        if (p == TextView::npos) break;
        b = p + 2;
    }
}

bool DictForm::get(TextView key, Text& value) const {
    value.clear();
    auto it = index_.find(foldLatinCase(key));
    if (it == index_.end()) return false;
    // The value is read from key.size() + 1 units into the indexed line, past the key and its "=".
    value = decodeDictValue(TextView(lines_[it->second]).substr(key.size() + 1));
    return true;
}

void DictForm::set(TextView key, TextView value) {
    Text line(key);
    line.push_back(u'=');
    line.append(encodeDictValue(value));
    Text folded = foldLatinCase(key);
    auto it = index_.find(folded);
    // An existing key's whole line is replaced, with the key spelt as given now. A new key's line
    // is appended and indexed.
    if (it != index_.end()) {
        lines_[it->second] = std::move(line);
        return;
    }
    index_.emplace(std::move(folded), static_cast<uint32_t>(lines_.size()));
    lines_.push_back(std::move(line));
}

Text DictForm::join() const {
    size_t n = lines_.empty() ? 0 : 2 * (lines_.size() - 1);
    for (const Text& l : lines_) n += l.size();
    Text out;
    out.reserve(n);
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i) out.append(kCrLf);
        out.append(lines_[i]);
    }
    return out;
}

ElementForm::ElementForm(Kind kind, TextView text) : kind_(kind) {
    switch (kind) {
    case kList:
        list_ = ElementList(text);
        break;
    case kTable:
        table_ = std::make_unique<TableForm>(text);
        break;
    case kDict:
        dict_ = std::make_unique<DictForm>(text);
        break;
    }
}

// Table and dictionary are copied deeply, along with any joined text already made.
ElementForm::ElementForm(const ElementForm& o)
    : kind_(o.kind_), list_(o.list_),
      table_(o.table_ ? std::make_unique<TableForm>(*o.table_) : nullptr),
      dict_(o.dict_ ? std::make_unique<DictForm>(*o.dict_) : nullptr), joined_(o.joined_),
      joinedReady_(o.joinedReady_) {}

const Value& ElementForm::whole() const {
    // The join happens once and is kept until changed() clears it. The mutable cache lets const
    // readers fill it.
    if (!joinedReady_) {
        Text out;
        switch (kind_) {
        case kList:
            list_.appendJoined(out);
            break;
        case kTable:
            out = table_->join();
            break;
        case kDict:
            out = dict_->join();
            break;
        }
        joined_ = Value(std::move(out));
        joinedReady_ = true;
    }
    return joined_;
}

} // namespace tavomi
