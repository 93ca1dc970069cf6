#include "core/value.h"

#include "core/arrays.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <vector>

namespace tavomi {

namespace {

// Short texts are scanned directly; longer ones get their offsets indexed on first use.
constexpr size_t kIndexFrom = 256;
// A text grown by appends beyond this many units moves to a buffer of its own.
constexpr size_t kBigFrom = 1 << 20;

bool isComma(char16_t c) {
    return c == u',' || c == u'、' || c == u'，';
}

struct ViewHash {
    using is_transparent = void;
    size_t operator()(TextView t) const { return std::hash<TextView>{}(t); }
};

} // namespace

struct ValueIndex {
    bool commasBuilt = false;
    std::vector<uint32_t> commas; // positions of "," "、" "，"
    bool rowsBuilt = false;
    std::vector<uint32_t> rowBreaks; // positions of the CR of each CR LF
    bool dictBuilt = false;
    // Folded key of each dictionary line -> start of the first line with that key.
    std::unordered_map<Text, uint32_t, ViewHash, std::equal_to<>> keys;
};

Value::Value(Text t) : rep_(makeRep()) {
    rep_->text = std::move(t);
}

Value Value::fromNumber(double d) {
    if (d == std::trunc(d) && std::fabs(d) < 1e15) { // NaN fails both tests
        Rep* r = makeRep();
        r->textReady = false;
        r->numberForm = true;
        r->numeric = 1;
        r->numberKnown = true;
        r->number = d + 0.0; // no negative zero: its text is "0"
        return Value(r);
    }
    return Value(formatNumber(d));
}

bool Value::assignNumber(double d) {
    if (!rep_ || rep_->refs != 1 || rep_->big || d != std::trunc(d) || !(std::fabs(d) < 1e15))
        return false;
    rep_->text.clear();
    rep_->textReady = false;
    rep_->numberForm = true;
    rep_->numeric = 1;
    rep_->numberKnown = true;
    rep_->number = d + 0.0;
    rep_->index.reset();
    return true;
}

void Value::release() noexcept {
    if (rep_ && --rep_->refs == 0) dropRep(rep_);
    rep_ = nullptr;
}

namespace {
// Set once this thread's spare list is gone: values made or dropped after that use the heap.
// Under the address sanitizer every rep comes from the heap, so a use after release is seen.
#if defined(__SANITIZE_ADDRESS__)
thread_local bool spareGone = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
thread_local bool spareGone = true;
#else
thread_local bool spareGone = false;
#endif
#else
thread_local bool spareGone = false;
#endif
} // namespace

struct Value::Spare {
    std::vector<Rep*> reps;
    Spare() { reps.reserve(kSpareReps); }
    Spare(const Spare&) = delete;
    Spare& operator=(const Spare&) = delete;
    ~Spare() {
        // Values dropped later on this thread (by other thread-local or static objects) are freed.
        spare_ = nullptr;
        spareGone = true;
        for (Rep* r : reps) delete r;
    }
    static constexpr size_t kSpareReps = 4096;
};

namespace {
constexpr size_t kSpareTextCapacity = 64; // a rep holding more text is freed, not kept
} // namespace

thread_local Value::Spare* Value::spare_ = nullptr;

Value::Rep* Value::makeRep() {
    if (spareGone) return new Rep;
    static thread_local Spare spare;
    spare_ = &spare;
    if (spare.reps.empty()) return new Rep;
    Rep* r = spare.reps.back();
    spare.reps.pop_back();
    return r;
}

void Value::dropRep(Rep* r) noexcept {
    Spare* spare = spare_;
    if (!spare || spareGone || r->big || r->text.capacity() > kSpareTextCapacity ||
        spare->reps.size() >= Spare::kSpareReps) {
        delete r;
        return;
    }
    // Back to the state of a new rep; the text keeps its small buffer.
    r->refs = 1;
    r->textReady = true;
    r->numberForm = false;
    r->numeric = -1;
    r->numberKnown = false;
    r->number = 0;
    r->text.clear();
    r->index.reset();
    spare->reps.push_back(r); // within the room reserved at the start
}

Value::Rep::~Rep() {
    std::free(big);
}

const Text& Value::text() const {
    static const Text kEmpty;
    if (!rep_) return kEmpty;
    if (rep_->big) {
        rep_->text.assign(rep_->big, rep_->bigSize);
        std::free(rep_->big);
        rep_->big = nullptr;
        rep_->bigSize = rep_->bigCapacity = 0;
    }
    if (!rep_->textReady) {
        rep_->text = formatNumber(rep_->number);
        rep_->textReady = true;
    }
    return rep_->text;
}

TextView Value::view() const {
    if (!rep_) return TextView();
    if (rep_->big) return TextView(rep_->big, rep_->bigSize);
    return text();
}

double Value::computeNumber() const {
    if (!rep_) return 0;
    if (!rep_->numberKnown) {
        rep_->number = numericValue(view());
        rep_->numberKnown = true;
    }
    return rep_->number;
}

bool Value::isNumeric() const {
    if (!rep_) return false;
    if (rep_->numeric < 0) rep_->numeric = tavomi::isNumeric(view()) ? 1 : 0;
    return rep_->numeric == 1;
}

ValueIndex& Value::index() const {
    if (!rep_->index) rep_->index = std::make_unique<ValueIndex>();
    return *rep_->index;
}

void Value::append(TextView more) {
    if (!rep_) {
        rep_ = makeRep();
    } else if (rep_->refs > 1) {
        Rep* copy = makeRep();
        copy->text = Text(view());
        --rep_->refs;
        rep_ = copy;
    } else {
        view(); // a number's text is made now
        rep_->index.reset();
    }
    Rep& r = *rep_;
    r.numberForm = false;
    r.numeric = -1;
    r.numberKnown = false;
    if (!r.big) {
        const size_t need = r.text.size() + more.size();
        if (need <= kBigFrom || need <= r.text.capacity()) {
            r.text.append(more);
            return;
        }
        const size_t capacity = std::max(need, 2 * r.text.size());
        auto* buffer = static_cast<char16_t*>(std::malloc(capacity * sizeof(char16_t)));
        if (!buffer) throw std::bad_alloc();
        std::memcpy(buffer, r.text.data(), r.text.size() * sizeof(char16_t));
        std::memcpy(buffer + r.text.size(), more.data(), more.size() * sizeof(char16_t));
        r.big = buffer;
        r.bigSize = need;
        r.bigCapacity = capacity;
        Text().swap(r.text);
        return;
    }
    const size_t need = r.bigSize + more.size();
    if (need > r.bigCapacity) {
        // The appended part may be this very text: find it again after the buffer moves.
        const bool inside = more.data() >= r.big && more.data() < r.big + r.bigSize;
        const size_t offset = inside ? static_cast<size_t>(more.data() - r.big) : 0;
        const size_t capacity = std::max(need, 2 * r.bigCapacity);
        auto* buffer = static_cast<char16_t*>(std::realloc(r.big, capacity * sizeof(char16_t)));
        if (!buffer) throw std::bad_alloc();
        r.big = buffer;
        r.bigCapacity = capacity;
        if (inside) more = TextView(r.big + offset, more.size());
    }
    std::memcpy(r.big + r.bigSize, more.data(), more.size() * sizeof(char16_t));
    r.bigSize = need;
}

Text Value::element(size_t i) const {
    TextView t = view();
    if (i == 0) return Text();
    if (t.size() >= kIndexFrom && t.size() < std::numeric_limits<uint32_t>::max()) {
        ValueIndex& ix = index();
        if (!ix.commasBuilt) {
            for (size_t k = 0; k < t.size(); ++k)
                if (isComma(t[k])) ix.commas.push_back(static_cast<uint32_t>(k));
            ix.commasBuilt = true;
        }
        if (i - 1 > ix.commas.size()) return Text();
        size_t b = i == 1 ? 0 : ix.commas[i - 2] + 1;
        size_t e = i - 1 < ix.commas.size() ? ix.commas[i - 1] : t.size();
        return Text(t.substr(b, e - b));
    }
    return looseElementAt(t, i);
}

bool Value::row(size_t r, TextView& out) const {
    TextView t = view();
    if (r == 0) return false;
    if (t.size() >= kIndexFrom && t.size() < std::numeric_limits<uint32_t>::max()) {
        ValueIndex& ix = index();
        if (!ix.rowsBuilt) {
            for (size_t p = t.find(kCrLf); p != TextView::npos; p = t.find(kCrLf, p + 2))
                ix.rowBreaks.push_back(static_cast<uint32_t>(p));
            ix.rowsBuilt = true;
        }
        if (r - 1 > ix.rowBreaks.size()) return false;
        size_t b = r == 1 ? 0 : ix.rowBreaks[r - 2] + 2;
        size_t e = r - 1 < ix.rowBreaks.size() ? ix.rowBreaks[r - 1] : t.size();
        out = t.substr(b, e - b);
        return true;
    }
    size_t b = 0;
    for (size_t k = 1; k < r; ++k) {
        size_t p = t.find(kCrLf, b);
        if (p == TextView::npos) return false;
        b = p + 2;
    }
    size_t e = t.find(kCrLf, b);
    out = t.substr(b, (e == TextView::npos ? t.size() : e) - b);
    return true;
}

bool Value::dictGet(TextView key, Text& value) const {
    TextView t = view();
    // The key index answers for keys that cannot reach over a line end or past their "=";
    // any other key is searched in the text as written.
    bool indexable = t.size() >= kIndexFrom && t.size() < std::numeric_limits<uint32_t>::max() &&
                     key.find(u'=') == TextView::npos && key.find(kCrLf) == TextView::npos;
    if (!indexable) return tavomi::dictGet(t, key, value);
    ValueIndex& ix = index();
    if (!ix.dictBuilt) {
        size_t b = 0;
        while (true) {
            size_t e = t.find(kCrLf, b);
            size_t end = e == TextView::npos ? t.size() : e;
            size_t eq = t.find(u'=', b);
            if (eq != TextView::npos && eq < end)
                ix.keys.emplace(foldLatinCase(t.substr(b, eq - b)), static_cast<uint32_t>(b));
            if (e == TextView::npos) break;
            b = e + 2;
        }
        ix.dictBuilt = true;
    }
    value.clear();
    auto it = ix.keys.find(foldLatinCase(key));
    if (it == ix.keys.end()) return false;
    size_t b = it->second + key.size() + 1;
    size_t e = t.find(kCrLf, b);
    value = decodeDictValue(t.substr(b, (e == TextView::npos ? t.size() : e) - b));
    return true;
}

} // namespace tavomi
