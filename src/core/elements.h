// The forms a variable takes while a program works on its elements: a comma list, a table of
// rows and a dictionary of key lines. Each gives back exactly the text the same writes would
// have made of the text itself; the variable joins it to that text only when the whole value
// is read.
#pragma once

#include "core/text.h"
#include "core/value.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tavomi {

// Elements of a comma list, each stored in 8 bytes plus its characters: a short text or a
// plain whole number sits in its slot, anything longer in a shared character pool.
class ElementList {
  public:
    // Longest text an element form is made of (the pool addresses 32 bits).
    static constexpr size_t kMaxText = 0xFFFFFFFFu;

    ElementList() = default;
    // Splits at "," "、" "，".
    explicit ElementList(TextView text);

    size_t size() const { return slots_.size(); }
    // Element i (0-based) as stored.
    Text at(size_t i) const;
    void appendAt(size_t i, Text& out) const;
    // Grows with empty elements.
    void resize(size_t n);
    // False when the element cannot be stored (a pool beyond 2^32 units).
    bool set(size_t i, TextView v);
    size_t joinedLength() const;
    void appendJoined(Text& out) const;

  private:
    bool encode(TextView v, uint64_t& slot);
    void release(uint64_t slot);
    void compact();

    std::vector<uint64_t> slots_;
    Text pool_;
    size_t garbage_ = 0; // pool units no slot uses any more
};

// Rows separated by CR LF; a row that has been written cell by cell is kept as its cells, the
// others as written (their "、" and "，" stay until a cell of theirs is written).
class TableForm {
  public:
    explicit TableForm(TextView text);
    TableForm(const TableForm& o);

    size_t rows() const { return rows_.size(); }
    // Row r (0-based): true and its cell c (1-based; 0 = the whole row with plain commas).
    Text cell(size_t r, size_t c) const;
    void resizeRows(size_t n);
    // Row r becomes v (several rows when v has line breaks).
    void setRow(size_t r, TextView v);
    bool setCell(size_t r, size_t c, TextView v);
    Text join() const;

  private:
    struct Row {
        Text raw;
        std::unique_ptr<ElementList> cells;
    };
    std::vector<Row> rows_;
};

// Dictionary lines key=value with an index of the first line of each key (Latin case
// ignored). Only keys without "=" and without CR LF may be used with it: any other key can
// reach over a line end, and is handled on the text.
class DictForm {
  public:
    explicit DictForm(TextView text);

    static bool indexable(TextView key) {
        return !key.empty() && key.find(u'=') == TextView::npos &&
               key.find(u"\r\n") == TextView::npos;
    }
    bool get(TextView key, Text& value) const;
    // The line of key replaced (spelt as given now) or added as the last line.
    void set(TextView key, TextView value);
    Text join() const;

  private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(TextView t) const { return std::hash<TextView>{}(t); }
    };
    std::vector<Text> lines_; // none for the empty text
    std::unordered_map<Text, uint32_t, Hash, std::equal_to<>> index_;
};

// The element form a variable holds: one of the three, with its joined text made on demand.
// Readers share it; a writer copies it first when a reader still holds it.
class ElementForm {
  public:
    enum Kind { kList, kTable, kDict };
    // The form of that kind read from a whole text.
    ElementForm(Kind kind, TextView text);
    ElementForm(const ElementForm& o);

    Kind kind() const { return kind_; }
    ElementList& list() { return list_; }
    const ElementList& list() const { return list_; }
    TableForm& table() { return *table_; }
    const TableForm& table() const { return *table_; }
    DictForm& dict() { return *dict_; }
    const DictForm& dict() const { return *dict_; }

    // The text the form stands for, joined once per change.
    const Value& whole() const;
    // Drops the joined text; called before every change.
    void changed() {
        joined_ = Value();
        joinedReady_ = false;
    }

  private:
    Kind kind_;
    ElementList list_;
    std::unique_ptr<TableForm> table_;
    std::unique_ptr<DictForm> dict_;
    mutable Value joined_;
    mutable bool joinedReady_ = false;
};

} // namespace tavomi
