// Values of the language. Every value is a text; a Value is a shared handle to an immutable
// text, so reading a variable or passing a value on never copies it. What is derived from the
// text (its number, the offsets of its elements and rows, the key index of its dictionary
// lines) is computed on first use and kept beside it; programs cannot observe any of it.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <memory>

namespace tavomi {

struct ValueIndex;

class Value {
  public:
    Value() noexcept = default;
    Value(Text t);
    explicit Value(TextView t) : Value(Text(t)) {}
    // A computed number: an exact whole number keeps its number and makes its text (the general
    // number format) only when the text is read; anything else is formatted at once.
    static Value fromNumber(double d);

    Value(const Value& o) noexcept : rep_(o.rep_) {
        if (rep_) ++rep_->refs;
    }
    Value(Value&& o) noexcept : rep_(o.rep_) { o.rep_ = nullptr; }
    Value& operator=(const Value& o) noexcept {
        Value copy(o);
        swap(copy);
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        Value moved(std::move(o));
        swap(moved);
        return *this;
    }
    ~Value() {
        if (rep_ && --rep_->refs == 0) dropRep(rep_);
    }
    void swap(Value& o) noexcept { std::swap(rep_, o.rep_); }

    // The text as a string (a long text grown by appends is moved into one first).
    const Text& text() const;
    // The text where it stands; prefer this where a view is enough.
    TextView view() const;
    bool empty() const { return view().empty(); }
    size_t size() const { return view().size(); }

    // NumericValue of the text, computed once.
    double number() const { return rep_ && rep_->numberKnown ? rep_->number : computeNumber(); }
    // The number test on the text, computed once.
    bool isNumeric() const;
    // True when the value is a whole number kept as a number (its text not yet needed).
    bool isWholeNumber() const { return rep_ && rep_->numberForm; }

    // Element i (1-based) of the text read as a comma list ("、" and "，" count as ","), as
    // stored (not unescaped); empty when absent.
    Text element(size_t i) const;
    // Row r (1-based) of the text split at CR LF; false when there is no such row.
    bool row(size_t r, TextView& out) const;
    // The first dictionary line for key (Latin case ignored): found flag and decoded value.
    bool dictGet(TextView key, Text& value) const;

    // Becomes the whole number d in place when this handle is the only one and d is kept as a
    // number (see fromNumber); false otherwise, leaving the value as it was.
    bool assignNumber(double d);

    // Appends in place: the text is copied first when another handle shares it, and every
    // derived cache is dropped. Only the owner of a value (a variable) uses this. A long text
    // grows in a buffer of its own that the system can enlarge without copying, so building a
    // text of n characters never needs room for two.
    void append(TextView more);

  private:
    struct Rep {
        uint32_t refs = 1;
        bool textReady = true; // false: a whole number whose text is made on first read
        bool numberForm = false;
        int8_t numeric = -1; // number test: -1 unknown, 0 no, 1 yes
        bool numberKnown = false;
        double number = 0;
        Text text;
        std::unique_ptr<ValueIndex> index;
        // A long text grown by appends (malloc'd, so it can be enlarged in place); null when
        // the text is in `text`.
        char16_t* big = nullptr;
        size_t bigSize = 0, bigCapacity = 0;
        Rep() = default;
        Rep(const Rep&) = delete;
        Rep& operator=(const Rep&) = delete;
        ~Rep();
    };
    explicit Value(Rep* r) noexcept : rep_(r) {}
    // Reps come from and go back to a per-thread list of spare ones: a procedure call makes and
    // drops a few values, and deep recursion drops them in runs longer than the allocator's
    // own quick lists.
    struct Spare;
    static thread_local Spare* spare_; // this thread's list while it exists
    static Rep* makeRep();
    static void dropRep(Rep* r) noexcept;
    void release() noexcept;
    ValueIndex& index() const;
    double computeNumber() const;

    Rep* rep_ = nullptr;
};

inline bool operator==(const Value& a, TextView b) {
    return a.view() == b;
}

} // namespace tavomi
