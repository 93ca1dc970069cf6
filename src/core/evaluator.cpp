// Argument evaluation: literals, embedded expressions, concatenation, arithmetic, names and calls.
// What can be decided from the text alone is decided once per distinct text (its plan) and the
// arithmetic of a text is compiled once to postfix code.
#include "core/arrays.h"
#include "core/brackets.h"
#include "core/interp.h"

#include <climits>
#include <cmath>

namespace tavomi {

namespace {

// Full-width and half-width operator characters. halfOperator maps each full-width one to the
// half-width form that the tokeniser works with.
constexpr TextView kArithChars = u"＋－＊×／÷＾％￥+-*/^%\\";
// Once a cache holds this many entries, the plan cache and the arithmetic cache both stop taking
// new ones.
constexpr size_t kPlanCacheLimit = 200000;

// True when any opening or closing character from kOpeners or kClosers occurs in the text.
// compileArithmetic uses this to refuse the direct variable read, and planFor uses it to mark an
// embedded piece for verbatim copying.
bool hasBracketChar(TextView t) {
    for (char16_t c : t)
        if (kOpeners.find(c) != TextView::npos || kClosers.find(c) != TextView::npos) return true;
    return false;
}

// Operator characters outside 「」 and （） pairs, from the first to the last but one.
bool looksArithmetic(TextView t) {
    // The last character is never examined, so "A＋" (size 2) is not arithmetic: only index 0 is
    // checked.
    if (t.size() < 2) return false;
    std::vector<char> inside; // made once, at the first operator character
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (kArithChars.find(t[i]) == TextView::npos) continue;
        // The pair map is built lazily, so texts with no operator never pay for it. For 「1+2」 the
        // + lies inside the pair, so the text is not arithmetic.
        if (inside.empty()) inside = insidePairMap(t, u"「（", u"」）");
        if (!inside[i]) return true;
    }
    return false;
}

char16_t halfOperator(char16_t c) {
    switch (c) {
    case u'＋':
        return u'+';
    case u'－':
        return u'-';
    case u'＊':
    case u'×':
        return u'*';
    case u'／':
    case u'÷':
        return u'/';
    case u'＾':
        return u'^';
    case u'（':
        return u'(';
    case u'）':
        return u')';
    case u'￥':
        return u'\\';
    case u'％':
        return u'%';
    default:
        return c;
    }
}

// A higher value binds tighter. Non-operators get 4, so compileArithmetic treats operand tokens as
// tighter than any operator.
int precedence(char16_t c) {
    switch (c) {
    case u'+':
    case u'-':
        return 1;
    case u'*':
    case u'/':
    case u'\\':
    case u'%':
        return 2;
    case u'^':
        return 3;
    default:
        return 4;
    }
}

// The value returned is stored directly as an ArithCode item op; 0 means the character is not an
// arithmetic operator.
int opCode(char16_t c) {
    switch (c) {
    case u'+':
        return 1;
    case u'-':
        return 2;
    case u'*':
        return 3;
    case u'/':
        return 4;
    case u'^':
        return 5;
    case u'%':
        return 6;
    case u'\\':
        return 7;
    default:
        return 0;
    }
}

// Parentheses count as operator characters here, so the tokeniser breaks tokens at them.
bool isOperatorChar(char16_t c) {
    return TextView(u"+-*/^%()\\").find(c) != TextView::npos;
}

} // namespace

// Cached plans stay for the whole run, as evaluations further up may be using them; once the
// cache is full, further plans belong to whoever holds them.
const Interp::Plan& Interp::planFor(TextView textView, std::shared_ptr<const Plan>& holder) {
    // On a hit, holder is left untouched, because the cache itself keeps the plan alive.
    auto it = planCache_.find(textView);
    if (it != planCache_.end()) return *it->second;
    Text text(textView);
    // Whether the plan will be cached is decided now. When the cache is full, holder is the plan's
    // only owner.
    const bool cached = planCache_.size() < kPlanCacheLimit;
    auto plan = std::make_shared<Plan>();
    Plan& p = *plan;
    // A numeric text is its own literal, untrimmed.
    if (isNumeric(text)) {
        p.kind = Plan::Literal;
        p.literal = text;
    } else {
        Text t = trimBlanks(text);
        int g = enclosingGroup(t);
        // Depth is checked before any other case, so an over-deep text reports error 44 on
        // evaluation instead of recursing.
        if (nestingDepth(t, kMaxNesting) > kMaxNesting) {
            p.kind = Plan::TooDeep;
        } else if (t.empty()) {
            p.kind = Plan::Empty;
        } else if (g == 7) {
            // The inside is the text between the enclosing pair. Without ［ it is returned
            // verbatim.
            Text inside = t.substr(1, t.size() - 2);
            if (inside.find(u'［') == Text::npos) {
                p.kind = Plan::Quote;
                p.literal = inside;
            } else {
                p.kind = Plan::Embedded;
                // Positions in this loop are 1-based, so t[i - 1] is character i. Trace for
                // 「a［x］b」 (size 7, last 6), with the ］ at position 5: at i = 3, "a" becomes a
                // literal segment and "x" an evaluated one, then i = from = 6. After the loop, "b"
                // is added as a literal segment.
                size_t last = t.size() - 1; // 1-based position of the last-but-one character
                size_t from = 2, i = 2;
                Text lit;
                const std::vector<size_t> closers = squareClosers(t);
                while (i <= last) {
                    if (t[i - 1] == u'［') {
                        size_t close = closers[i - 1];
                        // A ［ whose closer is the final character, or beyond it, is not a segment;
                        // scanning simply moves past it, so it stays in the literal text.
                        if (close <= last) {
                            lit.append(TextView(t).substr(from - 1, i - from));
                            Text piece = t.substr(i, close - i - 1);
                            if (!lit.empty()) p.segments.emplace_back(0, lit);
                            lit.clear();
                            if (!piece.empty())
                                p.segments.emplace_back(hasBracketChar(piece) ? 2 : 1, piece);
                            i = from = close + 1;
                            continue;
                        }
                    }
                    ++i;
                }
                lit.append(TextView(t).substr(from - 1, last + 1 - from));
                if (!lit.empty()) p.segments.emplace_back(0, lit);
            }
        } else if (g == 5) {
            p.kind = Plan::List;
            p.items = splitList(t.substr(1, t.size() - 2));
        } else if (g == 1 || g == 3) {
            p.kind = Plan::Inner;
            // Brackets around brackets are taken off here at once, as evaluating the inside
            // would, so the texts in between are never planned (or kept) one by one.
            TextView inside = TextView(t).substr(1, t.size() - 2);
            // Peeling stops at a numeric inside, a blank inside, or an inside that is not wholly
            // enclosed. For example, （（x＋1）） leaves "x＋1" as the left text.
            while (!isNumeric(inside)) {
                size_t b = inside.find_first_not_of(u' ');
                if (b == TextView::npos) break;
                TextView u = inside.substr(b, inside.find_last_not_of(u' ') + 1 - b);
                int h = enclosingGroup(u);
                if (h != 1 && h != 3) break;
                inside = u.substr(1, u.size() - 2);
            }
            p.left = Text(inside);
        } else if (size_t amp = findOutside(t, u"＆")) {
            p.kind = Plan::Concat;
            p.left = t.substr(0, amp - 1);
            p.right = t.substr(amp);
        } else if (looksArithmetic(t)) {
            p.kind = Plan::Arith;
            p.literal = t;
        } else {
            p.kind = Plan::NameCall;
            // For a call, the name is everything before the first full-width （, or before ( when
            // there is no full-width one. The args are the text between that bracket and the final
            // one.
            if (t.back() == u'）' || t.back() == u')') {
                size_t open = t.find(u'（');
                if (open == Text::npos) open = t.find(u'(');
                if (open == Text::npos) {
                    p.name = t;
                } else {
                    p.name = t.substr(0, open);
                    p.args = t.substr(open + 1, t.size() - open - 2);
                }
            } else {
                p.name = t;
            }
            // The whole text is kept so that an unresolved name evaluates to its own text.
            p.literal = t;
        }
    }
    // Literal, Quote and NameCall keep a ready Value of their text. For NameCall it is the
    // fallback result.
    if (p.kind == Plan::Literal || p.kind == Plan::Quote || p.kind == Plan::NameCall)
        p.constant = Value(p.literal);
    // holder is always set on a miss, so an uncached plan survives for as long as the caller holds
    // it.
    holder = plan;
    if (cached) planCache_.emplace(std::move(text), std::move(plan));
    return p;
}

// Either the cache's own pointer or the only owner of an uncached plan; either way, the caller
// holds a reference.
std::shared_ptr<const EvalPlan> Interp::sharedPlan(TextView text) {
    auto it = planCache_.find(text);
    if (it != planCache_.end()) return it->second;
    std::shared_ptr<const Plan> holder;
    planFor(text, holder);
    return holder;
}

// The slot lives on the parent plan, so each sub-text is looked up only once per parent, even when
// the cache is full.
const EvalPlan& Interp::childPlan(std::shared_ptr<const Plan>& slot, const Text& text) {
    if (!slot) slot = sharedPlan(text);
    return *slot;
}

// Arithmetic is compiled lazily on the first evaluation and then kept on the plan.
const ArithCode& Interp::arithmeticOf(const Plan& plan) {
    if (!plan.code) compileArithmetic(plan.literal, plan.code);
    return *plan.code;
}

// holder keeps an uncached plan alive until evaluation returns.
Value Interp::evaluateValue(TextView text) {
    if (stackExhausted()) return Value();
    std::shared_ptr<const Plan> holder;
    return evaluatePlan(planFor(text, holder));
}

Value Interp::evaluatePlan(const Plan& p) {
    if (stackExhausted()) return Value();
    switch (p.kind) {
    case Plan::Empty:
        return Value();
    case Plan::Literal:
    case Plan::Quote:
        return p.constant;
    case Plan::Embedded: {
        Text out;
        for (const auto& [kind, piece] : p.segments) {
            if (kind != 1) {
                out.append(piece);
                continue;
            }
            Value v = evaluateValue(piece);
            // A piece whose value equals its own text adds nothing. An unknown name in ［x］ yields
            // "x" and is dropped.
            if (v.view() != piece) out.append(v.view());
        }
        return Value(std::move(out));
    }
    case Plan::List: {
        std::vector<Text> items;
        items.reserve(p.items.size());
        // Each item is escaped and then joined with commas. A single item is unescaped again and
        // returned on its own.
        for (const Text& item : p.items) items.push_back(escapeElement(evaluateValue(item).view()));
        if (items.size() == 1) return Value(unescapeElement(items[0]));
        return Value(joinText(items, u","));
    }
    case Plan::Inner:
        return evaluatePlan(childPlan(p.leftPlan, p.left));
    case Plan::TooDeep:
        raiseError(44, kIconWarning, formatNumber(static_cast<double>(kMaxNesting)));
        return Value();
    case Plan::Concat: {
        // The left side is evaluated before the right, so side effects follow the written order.
        Value left = evaluatePlan(childPlan(p.leftPlan, p.left));
        Value right = evaluatePlan(childPlan(p.rightPlan, p.right));
        // Either side empty: the other side is the value, shared.
        if (right.empty()) return left;
        if (left.empty()) return right;
        Text out;
        out.reserve(left.size() + right.size());
        out.append(left.view());
        out.append(right.view());
        return Value(std::move(out));
    }
    case Plan::Arith: {
        // An operator only inside a call's brackets (１６進数(-1)) leaves one operand: the
        // call's own text is the value, not that text read as a number.
        const ArithCode& code = arithmeticOf(p);
        // (The call must be closed and must differ from this text, or it would come back here.)
        if (code.code.size() == 1 && code.code[0].op == ArithCode::Eval &&
            code.code[0].text.find(u'（') != Text::npos && endsWith(code.code[0].text, u"）") &&
            code.code[0].text != p.literal)
            return evaluatePlan(childPlan(code.code[0].plan, code.code[0].text));
        return Value::fromNumber(runArithmetic(code));
    }
    case Plan::NameCall:
        return evaluateNameOrCall(p);
    }
    return Value();
}

Value Interp::evaluateNameOrCall(const Plan& p) {
    Value value;
    if (!p.name.empty() &&
        getVariableFound(findVariable(p.name, p.variable), p.name, p.args, value))
        return value;
    if (p.args.empty() && namedConstants_) {
        // namedConstants_ is set only during evaluateWithNames. The first constant with a matching
        // name wins.
        for (const auto& [name, v] : *namedConstants_)
            if (name == p.name) return Value(v);
    }
    // The call site is created on first use and shared by every evaluation of this plan.
    if (!p.call) p.call = std::make_shared<CallSite>();
    CallSite& site = *p.call;
    Text answer;
    if (!site.notFunction) {
        bool found = false;
        answer = callFunction(p.name, p.args, found);
        if (found) return Value(std::move(answer));
        // Neither the function table nor the answer words change during a run.
        site.notFunction = true;
    }
    if (objects && objects->readProperty(*this, p.name, p.args, answer))
        return Value(std::move(answer));
    // The procedure is looked up again only when procedureGeneration_ has changed since this site
    // last cached it.
    if (site.generation != procedureGeneration_) {
        site.procedure = sharedProcedure(p.name);
        site.generation = procedureGeneration_;
    }
    if (site.procedure) {
        // Held here too: the call may change the table and with it this site.
        std::shared_ptr<const Procedure> proc = site.procedure;
        std::shared_ptr<CallSite> keep = p.call;
        callProcedure(proc, p.args, true, currentStatementPtr, keep.get());
        // The procedure leaves its result in result_.
        return result_;
    }
    if (p.args.empty()) {
        // A function with particles written after its arguments: 10まで乱数.
        for (const auto& e : vocab->functions.entries()) {
            if (!e->bound || e->joshi.empty() || p.name.size() <= e->name.size() ||
                !endsWith(p.name, e->name))
                continue;
            // The text before the function name becomes the argument text. After trimming, it must
            // end in one of that entry's particles, and the first entry that matches wins.
            Text argText = p.name.substr(0, p.name.size() - e->name.size());
            for (const Text& particle : e->joshi)
                if (endsWith(trimBlanks(argText), particle)) {
                    bool dummy = false;
                    return Value(callFunction(e->name, argText, dummy));
                }
        }
    }
    // Only a text with arguments reports error 6; a bare unknown name quietly evaluates to itself.
    // In mode 4, a second report with number 0 follows.
    if (!p.args.empty()) {
        raiseError(6, kIconInformation, p.literal);
        if (error.mode == 4)
            raiseErrorText(u"%1は、変数ですが何も保存されていません", 0, kIconQuestion, p.literal);
    }
    return p.constant;
}

Text Interp::callFunction(const Text& name, const Text& args, bool& found) {
    found = false;
    const CmdEntry* e = vocab ? vocab->functions.find(name) : nullptr;
    // A missing or unbound function falls back to resource table 205. It is found only when the
    // number is at least 0 and the text there is non-empty; otherwise found stays false and empty
    // text is returned.
    if (!e || !e->bound) {
        double answer = resources.numberByName(205, name);
        if (answer >= 0 && !resources.textByName(205, name).empty()) {
            found = true;
            return formatNumber(answer);
        }
        return Text();
    }
    found = true;
    Text argText = args;
    // With particles, the arguments are split by them and rejoined with commas before the handler
    // sees them.
    if (!e->joshi.empty()) argText = joinText(splitCallArguments(args, e->joshi, e->flags), u",");
    return e->function(*this, argText);
}

double Interp::evaluateNumber(TextView text) {
    return evaluateValue(text).number();
}

Text Interp::evaluateWithNames(TextView text, int table) {
    // The table's constants exist only for this evaluation. The previous pointer is restored
    // afterwards, so nested calls return to the outer table.
    auto constants = resources.namedConstants(table);
    const auto* saved = namedConstants_;
    namedConstants_ = &constants;
    Text v = evaluate(text);
    namedConstants_ = saved;
    return v;
}

const ArithCode& Interp::compileArithmetic(TextView textView,
                                           std::shared_ptr<const ArithCode>& holder) {
    auto it = arithCache_.find(textView);
    // A cache hit also hands out a shared reference through holder.
    if (it != arithCache_.end()) {
        holder = it->second;
        return *it->second;
    }
    Text text(textView);

    // Tokenise. Quoted text is kept whole so its characters are never read as operators.
    std::vector<Text> tokens;
    Text cur;
    bool inToken = false; // cur has characters since the last token break
    int callDepthCount = 0;
    auto flush = [&]() {
        if (inToken) tokens.push_back(cur);
        cur.clear();
        inToken = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t raw = text[i];
        if (raw == u'「') {
            // Quoted text is copied into the current token up to the position findMatchingClose
            // gives, or to the end of the text, so operators inside never split it.
            size_t close = findMatchingClose(7, text, i + 1);
            size_t end = std::min(close, text.size());
            cur.append(TextView(text).substr(i, end - i));
            inToken = true;
            i = end - 1;
            continue;
        }
        char16_t c = halfOperator(raw);
        // Inside a call's brackets, every character stays in the current token, with brackets
        // stored full-width. "関数(1+2)*3" gives the tokens "関数（1+2）", "*" and "3".
        if (callDepthCount > 0) {
            if (c == u'(') {
                ++callDepthCount;
                cur.push_back(u'（');
            } else if (c == u')') {
                --callDepthCount;
                cur.push_back(u'）');
            } else {
                cur.push_back(raw);
            }
            continue;
        }
        if (!isOperatorChar(c)) {
            cur.push_back(raw);
            inToken = true;
            continue;
        }
        // A minus counts as a sign only at the start or right after "(". There it becomes "-1 *",
        // so "-2^2" compiles to -1 2 2 ^ * and yields -4.
        if (c == u'-' && !inToken && (tokens.empty() || tokens.back() == u"(")) {
            tokens.push_back(u"-1");
            tokens.push_back(u"*");
            continue;
        }
        // A "(" directly after operand text opens a call, not a group.
        if (c == u'(' && inToken) {
            cur.push_back(u'（');
            ++callDepthCount;
            continue;
        }
        flush();
        tokens.push_back(Text(1, c));
    }
    flush();

    // Postfix order; operators of equal precedence associate to the left.
    std::vector<Text> output, stack;
    // Operands also wait on the stack until an operator or the end pops them. "1+2*3" yields 1 2 3
    // * +.
    for (const Text& tok : tokens) {
        char16_t c = tok.size() == 1 ? tok[0] : 0;
        if (c == u'(') {
            stack.push_back(tok);
        } else if (c == u')') {
            while (!stack.empty() && stack.back() != u"(") {
                output.push_back(stack.back());
                stack.pop_back();
            }
            if (!stack.empty()) stack.pop_back();
        } else {
            int prec = (c && opCode(c)) ? precedence(c) : 4;
            while (!stack.empty() && stack.back() != u"(") {
                const Text& top = stack.back();
                int tp = (top.size() == 1 && opCode(top[0])) ? precedence(top[0]) : 4;
                if (tp < prec) break;
                output.push_back(top);
                stack.pop_back();
            }
            stack.push_back(tok);
        }
    }
    // Unmatched "(" entries are discarded, so an unclosed bracket is ignored.
    while (!stack.empty()) {
        if (stack.back() != u"(") output.push_back(stack.back());
        stack.pop_back();
    }

    const bool cached = arithCache_.size() < kPlanCacheLimit;
    auto code = std::make_shared<ArithCode>();
    for (const Text& tok : output) {
        ArithCode::Item item;
        if (tok.size() == 1 && opCode(tok[0])) {
            item.op = opCode(tok[0]);
        } else if (isNumeric(tok)) {
            item.op = ArithCode::Num;
            item.value = parseNumber(tok);
        } else {
            item.op = ArithCode::Eval;
            item.text = tok;
            Text t = trimBlanks(tok);
            // Only an untrimmed, non-empty token with no brackets, ＆ or の may be read directly
            // from a variable by runArithmetic.
            item.simpleName = !t.empty() && t == tok && !hasBracketChar(t) &&
                              t.find(u'＆') == Text::npos && t.find(u'の') == Text::npos;
        }
        code->code.push_back(std::move(item));
    }
    holder = code;
    if (cached) arithCache_.emplace(std::move(text), code);
    return *code;
}

double Interp::evaluateArithmetic(TextView text) {
    if (stackExhausted()) return 0;
    std::shared_ptr<const ArithCode> holder;
    return runArithmetic(compileArithmetic(text, holder));
}

namespace {

// The operand stack of one evaluation: on the machine stack for the usual short expressions.
class NumberStack {
  public:
    // Every code item pushes at most one value, so the item count bounds the stack depth. Up to 16
    // values use the inline array; more use the heap.
    explicit NumberStack(size_t capacity) {
        if (capacity > kInline) heap_.resize(capacity);
        data_ = capacity > kInline ? heap_.data() : inline_;
    }
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    void push_back(double v) { data_[size_++] = v; }
    void pop_back() { --size_; }
    double& back() { return data_[size_ - 1]; }
    double front() const { return data_[0]; }

  private:
    static constexpr size_t kInline = 16;
    double inline_[kInline];
    std::vector<double> heap_;
    double* data_;
    size_t size_ = 0;
};

} // namespace

double Interp::runArithmetic(const ArithCode& code) {
    if (stackExhausted()) return 0;
    NumberStack st(code.code.size());
    for (const auto& item : code.code) {
        switch (item.op) {
        case ArithCode::Num:
            st.push_back(item.value);
            continue;
        case ArithCode::Eval: {
            if (item.simpleName) {
                // A plain variable: its number is cached on the variable.
                if (Variable* v = findVariable(item.text, item.variable)) {
                    st.push_back(v->number());
                    continue;
                }
            }
            st.push_back(evaluatePlan(childPlan(item.plan, item.text)).number());
            continue;
        }
        default:
            break;
        }
        if (st.size() < 2) continue; // a missing operand leaves what is there
        double b = st.back();
        st.pop_back();
        double a = st.back();
        double r = a;
        switch (item.op) {
        case ArithCode::Add:
            r = a + b;
            break;
        case ArithCode::Sub:
            r = a - b;
            break;
        case ArithCode::Mul:
            r = a * b;
            break;
        case ArithCode::Div:
            // Division by zero leaves the left operand.
            if (b != 0) r = a / b;
            break;
        case ArithCode::Pow:
            r = std::pow(a, b);
            break;
        case ArithCode::Mod:
        case ArithCode::IntDiv: {
            int ia = 0, ib = 0;
            if (toInt32Banker(a, ia) && toInt32Banker(b, ib) && ib != 0 &&
                !(ia == INT_MIN && ib == -1))
                r = item.op == ArithCode::Mod ? static_cast<double>(ia % ib)
                                              : static_cast<double>(ia / ib);
            break;
        }
        }
        // A failing step (overflow, no real result) leaves the left operand.
        st.back() = std::isfinite(r) ? r : a;
    }
    // Empty code gives 0. Only the bottom value is the result, so any extra operands left above it
    // are ignored.
    if (st.empty()) return 0;
    const double r = st.front();
    // A whole number needs no rounding (the usual case, checked without a library call).
    if (std::fabs(r) < 1e15 && static_cast<double>(static_cast<long long>(r)) == r) return r;
    return roundTo15(r);
}

} // namespace tavomi
