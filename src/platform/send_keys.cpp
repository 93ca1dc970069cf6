// The send-keys notation. A text is read completely before anything is pressed, so a
// malformed text sends nothing.
#include "platform/send_keys.h"

#include <string>

namespace tavomi {
namespace {

struct NamedKey {
    const char* name; // upper case
    int vk;
};

const NamedKey kNamedKeys[] = {
    {"BACKSPACE", 8}, {"BS", 8},        {"BKSP", 8},         {"TAB", 9},   {"ENTER", 13},
    {"BREAK", 19},    {"CAPSLOCK", 20}, {"ESC", 27},         {"PGUP", 33}, {"PGDN", 34},
    {"END", 35},      {"HOME", 36},     {"LEFT", 37},        {"UP", 38},   {"RIGHT", 39},
    {"DOWN", 40},     {"PRTSC", 44},    {"INSERT", 45},      {"INS", 45},  {"DELETE", 46},
    {"DEL", 46},      {"HELP", 47},     {"MULTIPLY", 106},   {"ADD", 107}, {"SUBTRACT", 109},
    {"DIVIDE", 111},  {"NUMLOCK", 144}, {"SCROLLLOCK", 145},
};

constexpr int kVkEnter = 13;
constexpr int kVkTab = 9;
constexpr int kVkF1 = 112;
constexpr int kFunctionKeys = 16;
// Groups inside groups are read recursively: a deep text must not exhaust the stack.
constexpr int kMaxGroupDepth = 32;

int modifierOf(char16_t c) {
    switch (c) {
    case u'+':
        return kSendShift;
    case u'^':
        return kSendControl;
    case u'%':
        return kSendAlt;
    default:
        return 0;
    }
}

// A named key's code; 0 when the name is unknown.
int namedKey(std::u16string_view name) {
    std::string upper;
    for (char16_t c : name) {
        if (c >= 0x80) return 0;
        upper.push_back(static_cast<char>(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c));
    }
    for (const NamedKey& k : kNamedKeys)
        if (upper == k.name) return k.vk;
    if (upper.size() >= 2 && upper.size() <= 3 && upper[0] == 'F') {
        int n = 0;
        for (size_t i = 1; i < upper.size(); ++i) {
            if (upper[i] < '0' || upper[i] > '9') return 0;
            n = n * 10 + (upper[i] - '0');
        }
        if (n >= 1 && n <= kFunctionKeys) return kVkF1 + n - 1;
    }
    return 0;
}

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The single character `t` consists of, or 0 when it is not exactly one.
char32_t onlyCharacter(std::u16string_view t) {
    if (t.size() == 1) return t[0];
    if (t.size() == 2 && isHighSurrogate(t[0]) && isLowSurrogate(t[1]))
        return 0x10000 + ((char32_t(t[0]) - 0xD800) << 10) + (t[1] - 0xDC00);
    return 0;
}

class Reader {
  public:
    explicit Reader(std::u16string_view text) : t_(text) {}

    bool read(std::vector<KeyStroke>& keys) {
        if (!sequence(0, false)) return false;
        keys = std::move(keys_);
        return true;
    }

  private:
    // Keys up to the end of the text, or up to the ")" that closes a group.
    bool sequence(int held, bool inGroup) {
        while (i_ < t_.size()) {
            if (t_[i_] == u')') {
                if (!inGroup) return false;
                ++i_;
                return true;
            }
            if (!key(held)) return false;
        }
        return !inGroup;
    }

    // One key with the modifiers written before it, or a group.
    bool key(int held) {
        int mods = held;
        while (i_ < t_.size() && modifierOf(t_[i_])) mods |= modifierOf(t_[i_++]);
        if (i_ >= t_.size()) return false;
        const char16_t c = t_[i_];
        if (c == u'(') {
            if (depth_ == kMaxGroupDepth) return false;
            ++i_;
            ++depth_;
            const bool ok = sequence(mods, true);
            --depth_;
            return ok;
        }
        if (c == u')') return false;
        if (c == u'{') return braces(mods);
        ++i_;
        if (c == u'~') return add({kVkEnter, 0, mods}, 1);
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i_ < t_.size() && t_[i_] == u'\n') ++i_;
            return add({kVkEnter, 0, mods}, 1);
        }
        if (c == u'\t') return add({kVkTab, 0, mods}, 1);
        if (isHighSurrogate(c) && i_ < t_.size() && isLowSurrogate(t_[i_])) {
            const char32_t full = onlyCharacter(t_.substr(i_ - 1, 2));
            ++i_;
            return add({0, full, mods}, 1);
        }
        return add({0, c, mods}, 1);
    }

    // "{" name or character, an optional blank and count, "}". The closing brace is searched
    // from the second character on, so "{}}" stands for "}".
    bool braces(int mods) {
        const size_t open = i_;
        const size_t close = t_.find(u'}', open + 2);
        if (close == std::u16string_view::npos) return false;
        std::u16string_view inside = t_.substr(open + 1, close - open - 1);
        i_ = close + 1;
        int count = 1;
        const size_t blank = inside.rfind(u' ');
        if (blank != std::u16string_view::npos && blank > 0) {
            const std::u16string_view digits = inside.substr(blank + 1);
            if (digits.empty() || digits.size() > 5) return false;
            count = 0;
            for (char16_t d : digits) {
                if (d < u'0' || d > u'9') return false;
                count = count * 10 + (d - u'0');
            }
            if (count > kMaxKeyRepeat) return false;
            inside = inside.substr(0, blank);
        }
        if (const char32_t c = onlyCharacter(inside)) return add({0, c, mods}, count);
        const int vk = namedKey(inside);
        return vk != 0 && add({vk, 0, mods}, count);
    }

    bool add(KeyStroke k, int count) {
        if (keys_.size() + static_cast<size_t>(count) > kMaxSentKeys) return false;
        keys_.insert(keys_.end(), static_cast<size_t>(count), k);
        return true;
    }

    std::u16string_view t_;
    size_t i_ = 0;
    int depth_ = 0;
    std::vector<KeyStroke> keys_;
};

} // namespace

bool parseSendKeys(std::u16string_view text, std::vector<KeyStroke>& keys) {
    keys.clear();
    return Reader(text).read(keys);
}

} // namespace tavomi
