// The variable store: three scopes, element indices, table cells and dictionary keys.
#include "core/arrays.h"
#include "core/brackets.h"
#include "core/interp.h"

#include <cmath>

namespace tavomi {

// Reports whether the name holds an ASCII or full-width capital Latin letter. Only such names need
// folding before lookup, so a name without one is looked up as it stands, with no folded copy
// made.
static bool needsFolding(TextView t) {
    for (char16_t c : t)
        if ((c >= u'A' && c <= u'Z') || (c >= u'Ａ' && c <= u'Ｚ')) return true;
    return false;
}

uint32_t NameTable::find(TextView name) const {
    // Keys are stored folded by intern, so "ABC" and "abc" find the same id. kNone means the name
    // was never interned, so no scope can hold a variable of that name.
    auto it = needsFolding(name) ? ids_.find(foldLatinCase(name)) : ids_.find(name);
    return it == ids_.end() ? kNone : it->second;
}

uint32_t NameTable::intern(TextView name) {
    // Ids are handed out in order of first interning: the first name gets 0 and the next new one
    // gets 1. try_emplace keeps an existing entry, so interning "abc" after "ABC" returns the id
    // "ABC" got, and the table does not grow.
    Text key = foldLatinCase(name);
    auto [it, inserted] = ids_.try_emplace(std::move(key), static_cast<uint32_t>(ids_.size()));
    return it->second;
}

Variable& VarTable::insert(uint32_t id, const Text& name) {
    // An id already in this scope returns its variable unchanged. This keeps insert idempotent, so
    // the caller's name is not written again.
    if (Variable* v = find(id)) return *v;
    constexpr size_t kScanned = 8; // scopes this small are searched without an index
    // Variable objects beyond ids_.size() are spares left by clear and are reused before a new one
    // is allocated. They are held by unique_ptr, so references handed out stay valid while vars_
    // grows.
    if (vars_.size() == ids_.size()) vars_.push_back(std::make_unique<Variable>());
    Variable& v = *vars_[ids_.size()];
    v.name = name;
    ids_.push_back(id);
    // The index is built in one pass when the ninth variable arrives, covering all nine. After
    // that, each new variable is added to it one by one.
    if (ids_.size() > kScanned) {
        if (index_.empty())
            for (size_t i = 0; i < ids_.size(); ++i) index_.emplace(ids_[i], i);
        else
            index_.emplace(id, ids_.size() - 1);
    }
    return v;
}

std::vector<const Variable*> VarTable::ordered() const {
    std::vector<const Variable*> out;
    // Only the first ids_.size() entries are live, in the order they were inserted. Spares past
    // them are left out.
    for (size_t i = 0; i < ids_.size(); ++i) out.push_back(vars_[i].get());
    return out;
}

void VarTable::clear() {
    // A spare variable keeps counting its changes, so nobody takes it for one left unchanged.
    for (size_t i = 0; i < ids_.size(); ++i) vars_[i]->set(Value());
    // vars_ keeps its objects, so later inserts reuse them. The index is dropped too, and is
    // rebuilt once the scope again passes eight variables.
    ids_.clear();
    index_.clear();
}

Variable* Interp::findVariable(TextView name) {
    uint32_t id = names.find(name);
    return id == NameTable::kNone ? nullptr : findVariable(id);
}

Variable* Interp::findNewVariable(TextView name, NameRef& ref) {
    // Not numbered when last looked for: only a name numbered since then can be it.
    if (ref.namesSeen == names.size()) return nullptr;
    // The count is recorded before the lookup, so a failed lookup is not repeated until another
    // name is interned.
    ref.namesSeen = names.size();
    ref.id = names.find(name);
    if (ref.id == NameTable::kNone) return nullptr;
    return findVariable(ref.id);
}

void Variable::append(TextView more) {
    // Appending works on text, so an element form is first turned back into the whole text it
    // stands for and then dropped.
    if (form_) {
        value_ = form_->whole();
        form_.reset();
    }
    value_.append(more);
    // The change count lets assignments that evaluated an index or key in between see that the
    // variable was written meanwhile.
    ++changes_;
}

ElementForm* Variable::changeForm(ElementForm::Kind kind) {
    // With a form of the requested kind already present, a copy is made only when another holder
    // shares it. A reader keeping the form across an evaluation then still sees the old contents.
    if (form_ && form_->kind() == kind) {
        if (form_.use_count() > 1) form_ = std::make_shared<ElementForm>(*form_);
    } else {
        Value whole = value();
        // A text at or above ElementList::kMaxText gets no form. In that case null is returned and
        // the variable is left exactly as it was.
        if (whole.size() >= ElementList::kMaxText) return nullptr;
        form_.reset();
        // The text now lives only in the new form, so value_ is emptied rather than kept as a
        // second copy.
        value_ = Value();
        form_ = std::make_shared<ElementForm>(kind, whole.view());
    }
    // Callers change the returned form directly, so the change is marked here before any of them
    // can write to it.
    form_->changed();
    ++changes_;
    return form_.get();
}

namespace {

// An element write may make an array (or a table's rows, or a row's cells) this long at most:
// the text of so many empty elements is already 32 MB.
constexpr long long kMaxGrownElements = 1 << 24;

enum class IndexCheck { Ok, Negative, TooLarge };

// Element and row indices are whole numbers from 0 to 2^31-1.
IndexCheck indexValue(double d, long long& out) {
    // nearbyint rounds to the nearest whole number under the default rounding mode, with halves
    // going to even: 2.5 gives 2 and 3.5 gives 4. An index of -0.4 becomes -0 and passes as 0.
    double r = std::nearbyint(d);
    if (r < 0) return IndexCheck::Negative;
    // The comparison is negated so that NaN, which fails both tests, is reported as TooLarge.
    if (!(r <= 2147483647.0)) return IndexCheck::TooLarge;
    out = static_cast<long long>(r);
    return IndexCheck::Ok;
}

// The whole value with "、" and "，" read as ",", shared when it has none.
Value plainCommas(const Value& whole) {
    // When neither comma form occurs, the same handle is returned and nothing is copied.
    if (whole.view().find_first_of(u"、，") == TextView::npos) return whole;
    return Value(normaliseCommas(whole.view()));
}

// The value of key in a variable's dictionary text, from its element form when it has one.
bool lookupKey(const std::shared_ptr<ElementForm>& form, const Value& whole, TextView key,
               Text& out) {
    // The dictionary form's own lookup is used only for a key it can index. Any other key, or any
    // other form, is searched in the whole text.
    if (form && form->kind() == ElementForm::kDict && DictForm::indexable(key))
        return form->dict().get(key, out);
    return (form ? form->whole() : whole).dictGet(key, out);
}

} // namespace

bool Interp::getVariable(const Text& name, const Text& index, Text& value) {
    Value v;
    bool found = getVariable(name, index, v);
    // The result is copied out of the shared value into a Text of its own.
    value = Text(v.view());
    return found;
}

bool Interp::getVariable(const Text& name, const Text& index, Value& value) {
    if (name.empty()) {
        value = Value();
        return false;
    }
    return getVariableFound(findVariable(name), name, index, value);
}

// The rest of getVariable once the scopes have been searched for the name (v: what was found).
bool Interp::getVariableFound(Variable* v, const Text& name, const Text& index, Value& value) {
    // value is emptied first, so every unfound or early return leaves it empty.
    value = Value();
    if (!v) {
        // Only a name containing "の" can be a dictionary path. The path is not tried when the
        // stack is exhausted, because reading it evaluates the key and may read more variables.
        if (name.find(u'の') == Text::npos || stackExhausted()) return false;
        return readDictionaryPath(name, value);
    }
    if (index.empty()) {
        value = v->value();
        return true;
    }
    return readElement(*v, index, value);
}

// Dictionary access: the rightmost "の" whose left part is a variable.
bool Interp::readDictionaryPath(const Text& name, Value& value) {
    // The loop tries each "の" outside brackets from right to left. p counts from 1, so the left
    // part is the p-1 characters before it and the key starts at index p. A "の" as the last
    // character has no key and is skipped.
    size_t start = name.size() >= 2 ? name.size() - 1 : 0;
    while (start >= 2) {
        size_t p = findLastOutside(name, u"の", start);
        if (p < 2) break;
        start = p - 1;
        if (p == name.size()) continue;
        Text left = name.substr(0, p - 1);
        // The left part as it is now, shared: evaluating the key may change it.
        std::shared_ptr<ElementForm> form;
        Value leftValue;
        if (Variable* lv = findVariable(left)) {
            form = lv->form();
            if (!form) leftValue = lv->value();
        } else if (!getVariable(left, Text(), leftValue)) {
            continue;
        }
        Text right = name.substr(p);
        Text key = evaluate(right);
        Text found;
        if (lookupKey(form, leftValue, key, found)) {
            value = Value(std::move(found));
            return true;
        }
        // A key missing from a dictionary that was read still counts as found, with an empty
        // value, only when the trimmed key text is wholly enclosed by a group-7 bracket pair. No
        // further "の" is tried either way.
        return enclosingGroup(trimBlanks(right)) == 7;
    }
    return false;
}

bool Interp::readElement(Variable& v, const Text& index, Value& value) {
    // The value as it is before the index is evaluated (which may change the variable).
    std::shared_ptr<ElementForm> form = v.form();
    Value whole;
    if (!form) whole = v.value();
    auto wholeNow = [&]() -> const Value& { return form ? form->whole() : whole; };

    std::vector<Text> pieces = splitList(index);
    Text first = evaluate(pieces[0]);
    // A first piece that is not numeric makes the whole index, commas included, the dictionary
    // key. A missing key still returns true, with an empty value.
    if (!isNumeric(first)) {
        Text key = evaluate(index);
        Text found;
        lookupKey(form, whole, key, found);
        value = Value(std::move(found));
        return true;
    }
    long long i = 0;
    const IndexCheck ci = indexValue(parseNumber(first), i);
    if (ci == IndexCheck::TooLarge) {
        // Out-of-range indices raise the error yet still return true, leaving value empty as set
        // in getVariableFound.
        raiseError(11, kIconInformation);
        return true;
    }
    Text cell;
    if (pieces.size() < 2) {
        if (ci == IndexCheck::Negative) {
            raiseError(37, kIconInformation);
            return true;
        }
        // Index 0 reads the whole value with its commas normalised.
        if (i == 0) {
            value = plainCommas(wholeNow());
            return true;
        }
        // The list form is read directly. An index past its end gives an empty element.
        if (form && form->kind() == ElementForm::kList)
            cell = static_cast<size_t>(i) <= form->list().size()
                       ? form->list().at(static_cast<size_t>(i) - 1)
                       : Text();
        else
            cell = wholeNow().element(static_cast<size_t>(i));
    } else {
        long long c = 0;
        const IndexCheck cc = indexValue(numericValue(evaluate(pieces[1])), c);
        if (cc == IndexCheck::TooLarge) {
            raiseError(11, kIconInformation);
            return true;
        }
        if (ci == IndexCheck::Negative || cc == IndexCheck::Negative) {
            raiseError(37, kIconInformation);
            return true;
        }
        // For a row and column pair, row 0 reads nothing and the value stays empty. For
        // "a,b\r\nc,d", index "2,1" reads row 2 "c,d" and then its cell 1 "c".
        if (i == 0) return true;
        const size_t r = static_cast<size_t>(i) - 1;
        if (form && form->kind() == ElementForm::kTable) {
            if (r >= form->table().rows()) return true;
            cell = form->table().cell(r, static_cast<size_t>(c));
            // Column 0 returns the whole row. Cells are unescaped only when a single cell is read.
            if (c == 0) {
                value = Value(std::move(cell));
                return true;
            }
        } else {
            TextView row;
            if (!wholeNow().row(static_cast<size_t>(i), row)) return true;
            if (c == 0) {
                value = Value(normaliseCommas(row));
                return true;
            }
            cell = looseElementAt(row, static_cast<size_t>(c));
        }
    }
    value = Value(unescapeElement(cell));
    return true;
}

bool Interp::getVariableRef(const Text& ref, Text& value) {
    Value v;
    bool found = getVariableRef(ref, v);
    value = Text(v.view());
    return found;
}

bool Interp::getVariableRef(const Text& ref, Value& value) {
    // A full-width bracket is preferred. A bracket at position 0 leaves no name, so the whole
    // reference is read as a plain name.
    size_t open = ref.find(u'（');
    if (open == Text::npos) open = ref.find(u'(');
    if (open == Text::npos || open == 0) return getVariable(ref, Text(), value);
    Text name = ref.substr(0, open);
    // The index drops the opener and the last character. "甲(2)" gives the name "甲" and the index
    // "2", while "甲(" gives an empty index.
    Text index = ref.size() >= open + 2 ? ref.substr(open + 1, ref.size() - open - 2) : Text();
    return getVariable(name, index, value);
}

void Interp::setVariable(const Text& target, Value value) {
    size_t open = target.find(u'（');
    if (open == Text::npos) open = target.find(u'(');
    if (open != Text::npos && open > 0) {
        assignIndexed(target, open, value);
        return;
    }
    if (target.find(u'の') != Text::npos && assignDictionaryPath(target, value)) return;
    Variable* v = findVariable(target);
    // A name found in no scope is always created in globals_. Only declareVariables puts names
    // into local or file scopes.
    if (!v) v = &globals_.insert(names.intern(target), target);
    v->set(std::move(value));
}

bool Interp::assignIndexed(const Text& target, size_t open, const Value& value) {
    size_t close = target.rfind(u'）');
    if (close == Text::npos) close = target.rfind(u')');
    if (close == Text::npos || close < open) {
        // Without its closing bracket the target names nothing: the variable stays as it was.
        raiseError(23, kIconInformation);
        return true;
    }
    const Text name = target.substr(0, open);
    const Text index = target.substr(open + 1, close - open - 1);
    // The value as it is before the index is evaluated (which may change the variable).
    Variable* v = findVariable(name);
    // The change count and the current form or value are captured before the index is evaluated,
    // because the evaluation may write the variable.
    const uint64_t before = v ? v->changes() : 0;
    std::shared_ptr<ElementForm> form;
    Value current;
    if (v) {
        form = v->form();
        if (!form) current = v->value();
    } else {
        // A name that is no variable may still read as a dictionary path. That value is then the
        // base for the new text.
        getVariable(name, Text(), current);
    }
    auto wholeBefore = [&]() -> const Value& { return form ? form->whole() : current; };
    // When nothing changed the variable meanwhile, its element form is changed where it stands.
    auto inPlace = [&](ElementForm::Kind kind) -> ElementForm* {
        // An in-place change needs three things: the variable exists, the name still finds that
        // same variable, and it is unchanged since the snapshot. Otherwise null is returned and
        // the text path below is used.
        if (!v || findVariable(name) != v || v->changes() != before) return nullptr;
        form.reset();
        current = Value();
        ElementForm* f = v->changeForm(kind);
        // When changeForm refused because the text is too large, the snapshot is taken again so
        // the text path works on the present value.
        if (!f) {
            form = v->form();
            if (!form) current = v->value();
        }
        return f;
    };
    auto store = [&](Value stored) {
        // The name is looked up again because evaluating the index may have created or changed
        // variables. A missing one is created as a global.
        Variable* slot = findVariable(name);
        if (!slot) slot = &globals_.insert(names.intern(name), name);
        slot->set(std::move(stored));
    };
    auto tooLarge = [&]() {
        raiseError(11, kIconInformation);
        return true;
    };

    std::vector<Text> pieces = splitList(index);
    Text first = evaluate(pieces[0]);
    if (!isNumeric(first)) {
        if (first.empty()) {
            // An empty key names no entry: the dictionary stays as it was.
            raiseErrorText(u"辞書の名前を空にすることはできません。", 90, kIconInformation);
            return true;
        }
        // Keys the dictionary form cannot index fall through to dictSet, which rebuilds the
        // dictionary text and stores it.
        if (DictForm::indexable(first))
            if (ElementForm* f = inPlace(ElementForm::kDict)) {
                f->dict().set(first, value.view());
                return true;
            }
        Text dict;
        dictSet(wholeBefore().view(), first, value.view(), dict);
        store(Value(std::move(dict)));
        return true;
    }
    long long i = 0;
    const IndexCheck ci = indexValue(parseNumber(first), i);
    if (ci == IndexCheck::TooLarge) return tooLarge();
    if (pieces.size() < 2) {
        if (ci == IndexCheck::Negative) {
            raiseError(37, kIconInformation);
            return true;
        }
        if (i == 0) {
            // Index 0 replaces the whole value, unescaped.
            store(value);
            return true;
        }
        Value stored(escapeElement(value.view()));
        const size_t at = static_cast<size_t>(i);
        if (ElementForm* f = inPlace(ElementForm::kList)) {
            ElementList& list = f->list();
            if (at > list.size()) {
                // Growth is capped at kMaxGrownElements, which is 16,777,216 elements.
                if (i > kMaxGrownElements) return tooLarge();
                list.resize(at);
            }
            if (!list.set(at - 1, stored.view())) return tooLarge();
            return true;
        }
        Text list = normaliseCommas(wholeBefore().view());
        // The cap applies only when the write would grow the list. An index beyond 2^24 is allowed
        // within a list that already has that many elements, counted as commas plus one.
        if (i > kMaxGrownElements && static_cast<size_t>(i) > countOccurrences(list, u",") + 1)
            return tooLarge();
        Text newValue = replaceElement(list, i, stored.view());
        // An empty result stores the escaped element handle itself rather than a new empty text.
        store(newValue.empty() ? stored : Value(std::move(newValue)));
        return true;
    }
    long long r = 0, c = 0;
    const IndexCheck cc = indexValue(numericValue(evaluate(pieces[1])), c);
    if (cc == IndexCheck::TooLarge) return tooLarge();
    if (ci == IndexCheck::Negative || cc == IndexCheck::Negative) {
        raiseError(37, kIconInformation);
        return true;
    }
    r = i;
    // Column 0 replaces a whole row, so the value goes in unescaped. A single cell is escaped.
    Value stored = c != 0 ? Value(escapeElement(value.view())) : value;
    if (r == 0) {
        // Row 0 writes the value only when the variable was empty. Otherwise the write does
        // nothing.
        if (wholeBefore().empty()) store(stored);
        return true;
    }
    if (c > kMaxGrownElements) return tooLarge();
    if (ElementForm* f = inPlace(ElementForm::kTable)) {
        TableForm& table = f->table();
        if (static_cast<size_t>(r) > table.rows()) {
            if (r > kMaxGrownElements) return tooLarge();
            table.resizeRows(static_cast<size_t>(r));
        }
        if (c == 0)
            table.setRow(static_cast<size_t>(r) - 1, stored.view());
        else if (!table.setCell(static_cast<size_t>(r) - 1, static_cast<size_t>(c), stored.view()))
            return tooLarge();
        return true;
    }
    // In the text path, rows are split at CR LF, padded with empty rows up to r, changed, and
    // joined again.
    std::vector<Text> rows = splitText(wholeBefore().view(), kCrLf);
    if (rows.size() < static_cast<size_t>(r)) {
        if (r > kMaxGrownElements) return tooLarge();
        rows.resize(static_cast<size_t>(r));
    }
    Text& row = rows[static_cast<size_t>(r) - 1];
    row = c == 0 ? stored.text() : replaceElement(normaliseCommas(row), c, stored.view());
    Text newValue = joinText(rows, kCrLf);
    store(newValue.empty() ? stored : Value(std::move(newValue)));
    return true;
}

// Dictionary assignment: the new dictionary goes to the variable left of the "の". False when
// no "の" qualifies (the whole target is then a plain name).
bool Interp::assignDictionaryPath(const Text& target, const Value& value) {
    size_t start = target.size() >= 2 ? target.size() - 1 : 0;
    while (start >= 2) {
        size_t p = findLastOutside(target, u"の", start);
        if (p < 2) break;
        start = p - 1;
        if (p == target.size()) continue;
        Text left = target.substr(0, p - 1);
        Text right = target.substr(p);
        Variable* lv = findVariable(left);
        std::shared_ptr<ElementForm> form;
        Value leftValue;
        bool found = true;
        if (lv) {
            form = lv->form();
            if (!form) leftValue = lv->value();
        } else {
            found = getVariable(left, Text(), leftValue);
        }
        const uint64_t before = lv ? lv->changes() : 0;
        bool quotedKey = false;
        // A left part that reads as nothing still qualifies when the key starts with a group-3 or
        // group-7 opener whose matching closer lies within it. The dictionary is then created in a
        // new global named by the left part.
        if (!found && !right.empty()) {
            int g = openerGroup(right[0]);
            quotedKey = (g == 7 || g == 3) && findMatchingClose(g, right, 1) <= right.size() &&
                        closerGroup(right[findMatchingClose(g, right, 1) - 1]) == g;
        }
        if (!found && !quotedKey) continue;
        Text key = evaluate(right);
        if (key.empty()) {
            // An empty key names no entry: the dictionary stays as it was.
            raiseErrorText(u"辞書の名前を空にすることはできません。", 90, kIconInformation);
            return true;
        }
        // The same in-place conditions as assignIndexed apply, with the snapshot taken before the
        // key was evaluated.
        if (lv && findVariable(left) == lv && lv->changes() == before && DictForm::indexable(key)) {
            form.reset();
            leftValue = Value();
            if (ElementForm* f = lv->changeForm(ElementForm::kDict)) {
                f->dict().set(key, value.view());
                return true;
            }
            form = lv->form();
            if (!form) leftValue = lv->value();
        }
        Text dict;
        dictSet((form ? form->whole() : leftValue).view(), key, value.view(), dict);
        // The left name is looked up again after the evaluation, and created as a global when
        // absent.
        Variable* v = findVariable(left);
        if (!v) v = &globals_.insert(names.intern(left), left);
        v->set(Value(std::move(dict)));
        return true;
    }
    return false;
}

void Interp::setVariableNumber(const Text& target, double number) {
    // Only whole numbers read back exactly from their text; others take the general path.
    bool exact = number == std::trunc(number) && std::fabs(number) < 1e15;
    // Only a plain name can keep a number. A bracket or "の" means an element or dictionary write,
    // which needs text.
    bool plain = target.find_first_of(u"（(の") == Text::npos;
    if (!exact || !plain) {
        setVariable(target, formatNumber(number));
        return;
    }
    Variable* v = findVariable(target);
    if (!v) v = &globals_.insert(names.intern(target), target);
    v->setNumber(number);
}

void Interp::setVariableNumber(const Text& target, double number, NameRef& ref) {
    // Whole numbers below 1e15 in magnitude are kept as numbers, so 3.0 is kept while 2.5 is
    // formatted to text first.
    bool exact = number == std::trunc(number) && std::fabs(number) < 1e15;
    if (!exact || target.find_first_of(u"（(の") != Text::npos) {
        setVariable(target, formatNumber(number));
        return;
    }
    // This overload finds the variable through the cached NameRef rather than by looking up the
    // name.
    Variable* v = findVariable(target, ref);
    if (!v) v = &globals_.insert(names.intern(target), target);
    v->setNumber(number);
}

void Interp::assignNumber(Statement& st, double number) {
    const Text& target = st.verb;
    bool exact = number == std::trunc(number) && std::fabs(number) < 1e15;
    if (!exact || target.find_first_of(u"（(の") != Text::npos) {
        setVariable(target, formatNumber(number));
        return;
    }
    // The interned id is cached in the statement on its first assignment, so later runs skip
    // folding the name.
    if (st.verbName == NameTable::kNone) st.verbName = names.intern(target);
    Variable* v = findVariable(st.verbName);
    if (!v) v = &globals_.insert(st.verbName, target);
    v->setNumber(number);
}

void Interp::declareVariables(const Text& list) {
    VarTable* scope = nullptr;
    // Inside a procedure, names go to the local scope, which is taken when first needed. At top
    // level they go to the program's file scope, created on demand.
    if (callDepth > 0) {
        if (!local_) local_ = takeScope();
        scope = local_.get();
    } else {
        auto& fs = currentProgram().fileScope;
        if (!fs) fs = std::make_unique<VarTable>();
        scope = fs.get();
    }
    for (const Text& piece : splitList(list)) {
        Text name = trimBlanks(piece);
        if (name.empty()) continue;
        const uint32_t id = names.intern(name);
        // Case is folded, so "ABC" after "abc" is a duplicate. The error stops the loop, and names
        // declared earlier in the list stay declared.
        if (scope->find(id)) {
            raiseErrorText(name + u"は、すでに利用されています。", 299, kIconError);
            return;
        }
        scope->insert(id, name);
    }
}

} // namespace tavomi
