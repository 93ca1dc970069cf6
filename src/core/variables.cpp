// The variable store: three scopes, element indices, table cells and dictionary keys.
#include "core/arrays.h"
#include "core/brackets.h"
#include "core/interp.h"

#include <cmath>

namespace tavomi {

static bool needsFolding(TextView t) {
    for (char16_t c : t)
        if ((c >= u'A' && c <= u'Z') || (c >= u'Ａ' && c <= u'Ｚ')) return true;
    return false;
}

Variable* VarTable::find(TextView name) {
    if (vars_.empty()) return nullptr;
    auto it = needsFolding(name) ? vars_.find(foldLatinCase(name)) : vars_.find(name);
    return it == vars_.end() ? nullptr : &it->second;
}

Variable& VarTable::insert(const Text& name) {
    Text key = foldLatinCase(name);
    auto [it, inserted] = vars_.try_emplace(key);
    if (inserted) {
        it->second.name = name;
        order_.push_back(key);
    }
    return it->second;
}

std::vector<const Variable*> VarTable::ordered() const {
    std::vector<const Variable*> out;
    for (const Text& k : order_) {
        auto it = vars_.find(k);
        if (it != vars_.end()) out.push_back(&it->second);
    }
    return out;
}

Variable* Interp::findVariable(TextView name) {
    if (local_)
        if (Variable* v = local_->find(name)) return v;
    if (currentProgramNumber >= 0 && currentProgramNumber < static_cast<int>(programs.size())) {
        auto& scope = programs[currentProgramNumber]->fileScope;
        if (scope)
            if (Variable* v = scope->find(name)) return v;
    }
    return globals_.find(name);
}

namespace {

enum class IndexKind { Key, One, Two, Invalid };

// Indices are 16-bit: anything else makes the step fail, which skips it.
bool indexValue(double d, long& out) {
    if (!std::isfinite(d)) return false;
    double r = std::nearbyint(d);
    if (r < -32768 || r > 32767) return false;
    out = static_cast<long>(r);
    return true;
}

} // namespace

bool Interp::getVariable(const Text& name, const Text& index, Text& value) {
    value.clear();
    if (name.empty()) return false;
    Variable* v = findVariable(name);
    if (!v) {
        if (name.find(u'の') == Text::npos || stackExhausted()) return false;
        // Dictionary access: the rightmost "の" whose left part is a variable.
        size_t start = name.size() >= 2 ? name.size() - 1 : 0;
        while (start >= 2) {
            size_t p = findLastOutside(name, u"の", start);
            if (p < 2) break;
            start = p - 1;
            if (p == name.size()) continue;
            Text left = name.substr(0, p - 1);
            Text leftValue;
            if (!getVariable(left, Text(), leftValue)) continue;
            Text right = name.substr(p);
            Text key = evaluate(right);
            if (dictGet(leftValue, key, value)) return true;
            value.clear();
            return enclosingGroup(trimBlanks(right)) == 7;
        }
        return false;
    }
    if (index.empty()) {
        value = v->text();
        return true;
    }
    const Text whole = v->text(); // evaluation below may change the variable
    std::vector<Text> pieces = splitList(index);
    Text first = evaluate(pieces[0]);
    if (!isNumeric(first)) {
        dictGet(whole, evaluate(index), value);
        return true;
    }
    long i = 0;
    if (!indexValue(parseNumber(first), i)) return true;
    Text cell;
    if (pieces.size() < 2) {
        if (i < 0) {
            raiseError(37, kIconInformation);
            return true;
        }
        Text list = normaliseCommas(whole);
        if (i == 0) {
            value = list;
            return true;
        }
        cell = elementAt(list, i);
    } else {
        long c = 0;
        if (!indexValue(numericValue(evaluate(pieces[1])), c)) return true;
        if (i < 0 || c < 0) {
            raiseError(37, kIconInformation);
            return true;
        }
        std::vector<Text> rows = splitText(whole, kCrLf);
        if (i == 0 || static_cast<size_t>(i) > rows.size()) return true;
        Text row = normaliseCommas(rows[static_cast<size_t>(i) - 1]);
        if (c == 0) {
            value = row;
            return true;
        }
        cell = elementAt(row, c);
    }
    value = isNumeric(cell) ? cell : unescapeElement(cell);
    return true;
}

bool Interp::getVariableRef(const Text& ref, Text& value) {
    size_t open = ref.find(u'（');
    if (open == Text::npos) open = ref.find(u'(');
    if (open == Text::npos || open == 0) return getVariable(ref, Text(), value);
    Text name = ref.substr(0, open);
    Text index = ref.size() >= open + 2 ? ref.substr(open + 1, ref.size() - open - 2) : Text();
    return getVariable(name, index, value);
}

void Interp::setVariable(const Text& target, const Text& value) {
    Text name = target;
    Text stored = value;
    size_t open = target.find(u'（');
    if (open == Text::npos) open = target.find(u'(');
    if (open != Text::npos && open > 0) {
        size_t close = target.rfind(u'）');
        if (close == Text::npos) close = target.rfind(u')');
        if (close == Text::npos || close < open) {
            // Without its closing bracket the target names nothing: the variable stays as it was.
            raiseError(23, kIconInformation);
            return;
        }
        name = target.substr(0, open);
        Text index = target.substr(open + 1, close - open - 1);
        Text current;
        getVariable(name, Text(), current);
        std::vector<Text> pieces = splitList(index);
        Text first = evaluate(pieces[0]);
        Text newValue;
        if (!isNumeric(first)) {
            if (!dictSet(current, first, value, newValue))
                raiseErrorText(u"辞書の名前を空にすることはできません。", 90, kIconInformation);
        } else if (pieces.size() < 2) {
            long i = 0;
            if (!indexValue(parseNumber(first), i)) return;
            if (i < 0) {
                raiseError(37, kIconInformation);
                return;
            }
            if (i != 0) stored = escapeElement(value);
            newValue = i == 0 ? stored : replaceElement(normaliseCommas(current), i, stored);
        } else {
            long r = 0, c = 0;
            if (!indexValue(parseNumber(first), r) ||
                !indexValue(numericValue(evaluate(pieces[1])), c))
                return;
            if (r < 0 || c < 0) {
                raiseError(37, kIconInformation);
                return;
            }
            if (c != 0) stored = escapeElement(value);
            if (r == 0) {
                if (!current.empty()) return;
                newValue.clear();
            } else {
                std::vector<Text> rows = splitText(current, kCrLf);
                if (rows.size() < static_cast<size_t>(r)) rows.resize(static_cast<size_t>(r));
                Text& row = rows[static_cast<size_t>(r) - 1];
                row = c == 0 ? stored : replaceElement(normaliseCommas(row), c, stored);
                newValue = joinText(rows, kCrLf);
            }
        }
        if (!newValue.empty()) stored = newValue;
    } else if (target.find(u'の') != Text::npos) {
        // Dictionary assignment: the new dictionary goes to the variable left of the "の".
        size_t start = target.size() >= 2 ? target.size() - 1 : 0;
        while (start >= 2) {
            size_t p = findLastOutside(target, u"の", start);
            if (p < 2) break;
            start = p - 1;
            if (p == target.size()) continue;
            Text left = target.substr(0, p - 1);
            Text right = target.substr(p);
            Text leftValue;
            bool found = getVariable(left, Text(), leftValue);
            bool quotedKey = false;
            if (!found && !right.empty()) {
                int g = openerGroup(right[0]);
                quotedKey = (g == 7 || g == 3) && findMatchingClose(g, right, 1) <= right.size() &&
                            closerGroup(right[findMatchingClose(g, right, 1) - 1]) == g;
            }
            if (!found && !quotedKey) continue;
            Text key = evaluate(right);
            Text dict;
            if (!dictSet(leftValue, key, value, dict))
                raiseErrorText(u"辞書の名前を空にすることはできません。", 90, kIconInformation);
            name = left;
            stored = dict;
            break;
        }
    }
    Variable* v = findVariable(name);
    if (!v) v = &globals_.insert(name);
    v->set(std::move(stored));
}

void Interp::setVariableNumber(const Text& target, double number) {
    // Only whole numbers read back exactly from their text; others take the general path.
    bool exact = number == std::trunc(number) && std::fabs(number) < 1e15;
    bool plain = target.find_first_of(u"（(の") == Text::npos;
    if (!exact || !plain) {
        setVariable(target, formatNumber(number));
        return;
    }
    Variable* v = findVariable(target);
    if (!v) v = &globals_.insert(target);
    v->setNumber(number);
}

void Interp::declareVariables(const Text& list) {
    VarTable* scope = nullptr;
    if (callDepth > 0) {
        if (!local_) local_ = std::make_unique<VarTable>();
        scope = local_.get();
    } else {
        auto& fs = currentProgram().fileScope;
        if (!fs) fs = std::make_unique<VarTable>();
        scope = fs.get();
    }
    for (const Text& piece : splitList(list)) {
        Text name = trimBlanks(piece);
        if (name.empty()) continue;
        if (scope->find(name)) {
            raiseErrorText(name + u"は、すでに利用されています。", 299, kIconError);
            return;
        }
        scope->insert(name);
    }
}

} // namespace tavomi
