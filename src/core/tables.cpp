/*
 * Turns the registration lists, stored as separator-delimited UTF-16 texts, into the command,
 * function and settings tables. parseRegistrations cuts a list into registrations of one or more
 * spellings, and commandRegistrations also points shared registrations at an earlier key.
 * VocabularyBuilder::build walks the registrations in order, looks up each key among the bindings
 * the families supplied, and adds one CmdEntry per spelling to a Table indexed by
 * Latin-case-folded name. unknownKeys reports bindings whose key no registration carries, since
 * build passes over them.
 */
#include "core/tables.h"

#include <map>

namespace tavomi {

extern const char16_t kCommandRegistrations[];
extern const char16_t kCommandShares[];
extern const char16_t kFunctionRegistrations[];
extern const char16_t kSettingRegistrations[];

// Names differing only in ASCII or full-width Latin case share one index key, so the later entry
// is discarded and the earlier one returned unchanged. Entries sit behind unique_ptr, so the
// index's raw pointers stay valid as entries_ grows.
CmdEntry& Table::add(CmdEntry entry) {
    Text key = foldLatinCase(entry.name);
    auto it = index_.find(key);
    if (it != index_.end()) return *it->second;
    entries_.push_back(std::make_unique<CmdEntry>(std::move(entry)));
    index_.emplace(std::move(key), entries_.back().get());
    return *entries_.back();
}

const CmdEntry* Table::find(TextView name) const {
    auto it = index_.find(foldLatinCase(name));
    return it == index_.end() ? nullptr : it->second;
}

namespace {

// Items are trimmed of blanks and ideographic spaces, and empty ones, such as after a trailing
// separator, are skipped. A leading ^ sets perfectMatch; the rest splits at ・ with the first
// spelling as key, so ^甲・乙 gives key 甲 and spellings 甲, 乙.
std::vector<Registration> parseRegistrations(TextView list, TextView separator) {
    std::vector<Registration> out;
    for (Text item : splitText(list, separator)) {
        item = trimSpaces(item);
        if (item.empty()) continue;
        Registration r;
        if (item[0] == u'^') {
            r.perfectMatch = true;
            item.erase(0, 1);
        }
        r.spellings = splitText(item, u"・");
        r.key = r.spellings.front();
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace

std::vector<Registration> commandRegistrations() {
    auto regs = parseRegistrations(kCommandRegistrations, u"；");
    // "later = earlier" pairs give a later registration the handler of an earlier one.
    std::map<Text, Text> shares;
    // Pairs without = are skipped and only the first spelling of each side counts. The redirect is
    // one step: with A = B and B = C, A takes B, not C.
    for (const Text& pair : splitText(kCommandShares, u"；")) {
        size_t eq = pair.find(u'=');
        if (eq == Text::npos) continue;
        Text later = trimSpaces(TextView(pair).substr(0, eq));
        Text earlier = trimSpaces(TextView(pair).substr(eq + 1));
        shares[splitText(later, u"・").front()] = splitText(earlier, u"・").front();
    }
    for (auto& r : regs) {
        auto it = shares.find(r.key);
        if (it != shares.end()) r.key = it->second;
    }
    return regs;
}

std::vector<Registration> functionRegistrations() {
    return parseRegistrations(kFunctionRegistrations, u"、");
}

std::vector<Registration> settingRegistrations() {
    return parseRegistrations(kSettingRegistrations, u"；");
}

std::vector<Text> parseParticles(const Text& particles) {
    std::vector<Text> out;
    Text cur;
    for (char16_t c : particles) {
        if (c == u' ' || c == u',' || c == kIdeoSpace) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::shared_ptr<const Vocabulary> VocabularyBuilder::build() const {
    auto v = std::make_shared<Vocabulary>();
    std::map<Text, const CommandBinding*> cmd;
    for (const auto& b : commands_) cmd[b.key] = &b;
    // When two bindings carry one key, the map keeps the one bound last. A spelling whose key has
    // no binding still gets an entry, unbound, with no handler, particles or flags.
    for (const auto& r : commandRegistrations()) {
        auto it = cmd.find(r.key);
        for (const Text& s : r.spellings) {
            CmdEntry e;
            e.name = s;
            e.key = r.key;
            e.perfectMatch = r.perfectMatch;
            if (it != cmd.end()) {
                e.command = it->second->handler;
                e.joshi = parseParticles(it->second->particles ? it->second->particles : u"");
                e.flags = it->second->number;
                e.bound = e.command != nullptr;
            }
            v->commands.add(std::move(e));
        }
    }
    std::map<Text, const FunctionBinding*> fn;
    for (const auto& b : functions_) fn[b.key] = &b;
    for (const auto& r : functionRegistrations()) {
        auto it = fn.find(r.key);
        for (const Text& s : r.spellings) {
            CmdEntry e;
            e.name = s;
            e.key = r.key;
            if (it != fn.end()) {
                e.function = it->second->handler;
                e.joshi = parseParticles(it->second->particles ? it->second->particles : u"");
                e.flags = it->second->required;
                e.bound = e.function != nullptr;
            }
            v->functions.add(std::move(e));
        }
    }
    std::map<Text, const SettingBinding*> st;
    for (const auto& b : settings_) st[b.key] = &b;
    // Settings take no particles, flags or perfectMatch; only the handler is attached.
    for (const auto& r : settingRegistrations()) {
        auto it = st.find(r.key);
        for (const Text& s : r.spellings) {
            CmdEntry e;
            e.name = s;
            e.key = r.key;
            if (it != st.end()) {
                e.setting = it->second->handler;
                e.bound = e.setting != nullptr;
            }
            v->settings.add(std::move(e));
        }
    }
    return v;
}

std::vector<Text> VocabularyBuilder::unknownKeys() const {
    std::vector<Text> out;
    auto known = [](const std::vector<Registration>& regs, const Text& key) {
        for (const auto& r : regs)
            if (r.key == key) return true;
        return false;
    };
    // Command keys are compared after the share redirect, so a key redirected by a share pair
    // counts as known only if another registration still carries it.
    auto c = commandRegistrations(), f = functionRegistrations(), s = settingRegistrations();
    for (const auto& b : commands_)
        if (!known(c, b.key)) out.push_back(b.key);
    for (const auto& b : functions_)
        if (!known(f, b.key)) out.push_back(b.key);
    for (const auto& b : settings_)
        if (!known(s, b.key)) out.push_back(b.key);
    return out;
}

} // namespace tavomi
