// Built-in family: cutting, searching, converting and formatting texts.
#include "core/arrays.h"
#include "core/interp.h"
#include "library/common.h"
#include "library/families.h"
#include "library/strings_convert.h"
#include "library/strings_format.h"
#include "platform/readings.h"

#include <cmath>
#include <cstdint>

namespace tavomi {

namespace {

// Texts built by repetition stop here: a larger one is a fault, not an exhausted machine.
constexpr long long kMaxBuilt = 64LL * 1024 * 1024;

constexpr long long kInt32Min = -2147483648LL, kInt32Max = 2147483647LL;
constexpr long long kInt16Min = -32768, kInt16Max = 32767;

// A piece as a whole number in [lo, hi], rounded half to even; 0 when it is no number. Out
// of range is a numeric overflow: error 43, and false.
bool wholeNumber(Interp& in, const Text& value, long long lo, long long hi, long long& out) {
    // out is set to 0 before the numeric test, so an argument that is no number reads as 0 and
    // still succeeds.
    out = 0;
    Text h = toHalfWidth(value);
    if (!isNumeric(h)) return true;
    // nearbyint rounds under the current rounding mode, which by default is half to even: 2.5
    // gives 2 and 3.5 gives 4.
    double d = std::nearbyint(parseNumber(h));
    // The range test is written negated so that a NaN also fails it and counts as an overflow.
    if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi))) {
        in.raiseError(43, kIconError);
        return false;
    }
    out = static_cast<long long>(d);
    return true;
}

bool int32Arg(Interp& in, const Text& value, long long& out) {
    return wholeNumber(in, value, kInt32Min, kInt32Max, out);
}

// A number already read (the number reader of 切り取り) as a 32-bit whole number.
bool int32Of(Interp& in, double d, long long& out) {
    // The same rounding and range rule as wholeNumber, applied to a number that is already
    // evaluated; a NaN also counts as out of range.
    d = std::nearbyint(d);
    if (!(d >= static_cast<double>(kInt32Min) && d <= static_cast<double>(kInt32Max))) {
        in.raiseError(43, kIconError);
        return false;
    }
    out = static_cast<long long>(d);
    return true;
}

bool looseOption(const Text& option) {
    return option == u"区別しない";
}

Text number(long long n) {
    return formatNumber(static_cast<double>(n));
}

// The first argument's text, copied once from the value (a variable's text is shared until here).
Text firstArg(Interp& in, const Text& args) {
    return Text(evalValues(in, args, 1)[0].view());
}

// ---- Cutting

Text fnLeft(Interp& in, const Text& args) {
    auto p = evalValues(in, args, 2);
    long long n;
    if (!int32Arg(in, p[1].text(), n)) return Text();
    // A negative count raises error 5 with the count's text. A count beyond the text is cut to the
    // text by substr, so 左 of "abc" with 9 gives "abc".
    if (n < 0) {
        in.raiseError(5, kIconInformation, p[1].text());
        return Text();
    }
    return p[0].text().substr(0, static_cast<size_t>(n));
}

Text fnRight(Interp& in, const Text& args) {
    auto p = evalValues(in, args, 2);
    long long n;
    if (!int32Arg(in, p[1].text(), n)) return Text();
    if (n < 0) {
        in.raiseError(5, kIconInformation, p[1].text());
        return Text();
    }
    const Text& t = p[0].text();
    // k is clamped to the length so the subtraction cannot wrap: 右 of "abc" with 5 gives "abc",
    // and with 2 it gives "bc".
    size_t k = std::min(static_cast<size_t>(n), t.size());
    return t.substr(t.size() - k);
}

Text fnMid(Interp& in, const Text& args) {
    auto pieces = argPieces(args);
    // With fewer than two pieces the call returns empty before anything is evaluated.
    if (pieces.size() < 2) return Text();
    auto p = evalValues(in, args, 3);
    long long start, length = 0;
    if (!int32Arg(in, p[1].text(), start)) return Text();
    // A missing or empty third piece means up to the end; length then stays 0 and is never read.
    bool toEnd = pieces.size() < 3 || pieces[2].empty();
    if (!toEnd && !int32Arg(in, p[2].text(), length)) return Text();
    if (start < 1 || length < 0) {
        in.raiseError(31, kIconInformation);
        return Text();
    }
    const Text& t = p[0].text();
    // A start past the last unit gives empty. On "abc", start 3 gives "c" and start 4 gives "".
    if (static_cast<size_t>(start) > t.size()) return Text();
    size_t from = static_cast<size_t>(start - 1);
    return toEnd ? t.substr(from) : t.substr(from, static_cast<size_t>(length));
}

Text fnLeftOfEnd(Interp& in, const Text& args) {
    auto p = evalArgs(in, args, 2);
    long long n;
    if (!int32Arg(in, p[1], n)) return Text();
    const long long len = static_cast<long long>(p[0].size());
    if (n > len) return Text(); // more than the text has: a fault
    // Keeps len - n units, so "abcde" with 2 gives "abc". For a negative n, len - n exceeds len
    // and min caps it, which returns the whole text.
    return p[0].substr(0, static_cast<size_t>(std::min(len, len - n)));
}

Text fnLine(Interp& in, const Text& args) {
    auto p = evalArgs(in, args, 2);
    long long n;
    // The line number is bounded to 16 bits, unlike the other counts here.
    if (!wholeNumber(in, p[1], kInt16Min, kInt16Max, n)) return Text();
    if (n < 1) return Text();
    size_t from = 0;
    // Skips n - 1 CR LF breaks, and too few breaks means there is no such line. For example,
    // "a\r\nb" with 2 starts at unit 3 and gives "b".
    for (long long k = 1; k < n; ++k) {
        size_t br = p[0].find(kCrLf, from);
        if (br == Text::npos) return Text();
        from = br + 2;
    }
    size_t end = p[0].find(kCrLf, from);
    return p[0].substr(from, end == Text::npos ? Text::npos : end - from);
}

Text fnExtract(Interp& in, const Text& args) {
    auto p = evalArgs(in, args, 5);
    long long n;
    // A non-number reads as 0 and so gives empty, like any n below 1.
    if (!int32Arg(in, p[0], n) || n < 1) return Text();
    const Text& text = p[1];
    const bool loose = looseOption(p[4]);
    TextSearch opening(text, p[2], loose);
    size_t pos = 0, len = 0, from = 0;
    for (long long k = 0; k < n; ++k) {
        if (!opening.next(from, pos, len)) return Text();
        // The next search starts one unit after the previous hit, so occurrences of the opening
        // marker may overlap.
        from = pos + 1;
    }
    // The closing marker is looked for right after the opening one: adjacent markers enclose
    // the empty text.
    const size_t content = pos + len;
    size_t closePos, closeLen;
    if (!TextSearch(text, p[3], loose).next(content, closePos, closeLen)) return Text();
    return text.substr(content, closePos - content);
}

Text fnCut(Interp& in, const Text& args) {
    auto p = argPieces(args);
    p.resize(3);
    Text source;
    // The first piece is a variable name, not an expression. It is read without evaluation, and
    // the variable is rewritten at the end.
    if (p[0].empty() || !in.getVariableRef(p[0], source)) {
        in.raiseError(25, kIconInformation, p[0]);
        return Text();
    }
    double countValue = in.evaluateNumber(p[2]);
    if (countValue < 0) {
        in.raiseError(5, kIconInformation, formatNumber(countValue));
        return Text();
    }
    long long count;
    if (!int32Of(in, countValue, count)) return Text();
    const size_t len = source.size();
    const size_t k = std::min(static_cast<size_t>(count), len);
    // 左 and 右 written literally are taken as they stand. Any other piece is evaluated, so a
    // variable holding 左 also selects the left side.
    Text place = p[1] == u"左" || p[1] == u"右" ? p[1] : in.evaluate(p[1]);
    Text cut, rest;
    if (place == u"左") {
        cut = source.substr(0, k);
        rest = source.substr(k);
    } else if (place == u"右") {
        cut = source.substr(len - k);
        rest = source.substr(0, len - k);
    } else {
        double startValue = numericValue(place);
        if (startValue < 0) {
            in.raiseError(5, kIconInformation, formatNumber(startValue));
            return Text();
        }
        long long start;
        if (!int32Of(in, startValue, start)) return Text();
        if (start < 1) return Text(); // no character 0: a fault, the variable keeps its value
        // A start beyond the text clamps to the end, which cuts nothing. For example, "abcde" with
        // start 2 and count 2 cuts "bc" and leaves "ade".
        size_t from = std::min(static_cast<size_t>(start - 1), len);
        size_t take = std::min(static_cast<size_t>(count), len - from);
        cut = source.substr(from, take);
        rest = source.substr(0, from) + source.substr(from + take);
    }
    // The variable is written only here, so each early return above leaves it unchanged.
    in.setVariable(p[0], rest);
    return cut;
}

// ---- Replacing and trimming

Text fnReplace(Interp& in, const Text& args) {
    auto p = evalValues(in, args, 3);
    return replaceAll(p[0].view(), p[1].view(), p[2].view());
}

Text fnDelete(Interp& in, const Text& args) {
    auto p = evalArgs(in, args, 2);
    return replaceAll(p[0], p[1], Text());
}

Text fnTrim(Interp& in, const Text& args) {
    return trimBlanks(firstArg(in, args));
}

Text fnTrimLeft(Interp& in, const Text& args) {
    Text t = firstArg(in, args);
    // Only half-width spaces are stripped at the left, and a text of nothing but spaces gives
    // empty.
    size_t b = t.find_first_not_of(u' ');
    return b == Text::npos ? Text() : t.substr(b);
}

Text fnTrimRight(Interp& in, const Text& args) {
    return trimRightBlanks(firstArg(in, args));
}

// ---- Conversions

Text fnUpper(Interp& in, const Text& args) {
    return toUpperLetters(firstArg(in, args));
}
Text fnLower(Interp& in, const Text& args) {
    return toLowerLetters(firstArg(in, args));
}
Text fnWide(Interp& in, const Text& args) {
    return toWideForms(firstArg(in, args));
}
Text fnNarrow(Interp& in, const Text& args) {
    return toNarrowForms(firstArg(in, args));
}
Text fnHiragana(Interp& in, const Text& args) {
    return katakanaToHiragana(firstArg(in, args));
}
Text fnKatakana(Interp& in, const Text& args) {
    return hiraganaToKatakana(firstArg(in, args));
}

Text fnFurigana(Interp& in, const Text& args) {
    Text text = firstArg(in, args);
    Text reading;
    // A missing dictionary or a failed reading both raise error 27. A reading that is found passes
    // through katakanaToHiragana, so any katakana in it comes back as hiragana.
    if (!readingsAvailable() || !readingOf(text, reading)) {
        // The message names the reading service of its original platform; the detail line
        // says what is missing here.
        in.raiseError(27, kIconError,
                      u"読みの辞書（MeCab: libmecab2, mecab-ipadic-utf8）が見つかりません。");
        return Text();
    }
    return katakanaToHiragana(reading);
}

// ---- Character codes

Text fnAsc(Interp& in, const Text& args) {
    Text t = firstArg(in, args);
    if (t.empty()) return Text();
    // A high surrogate followed by a low one forms one character of two units. Otherwise only the
    // first unit is taken.
    size_t units =
        t.size() > 1 && t[0] >= 0xD800 && t[0] <= 0xDBFF && t[1] >= 0xDC00 && t[1] <= 0xDFFF ? 2
                                                                                             : 1;
    Text first = t.substr(0, units);
    if (in.codePage == CodePage::Utf8) {
        char32_t c =
            units == 2 ? 0x10000 + ((first[0] - 0xD800) << 10) + (first[1] - 0xDC00) : first[0];
        return number(c);
    }
    std::string bytes = encodeCp932(first);
    if (bytes.empty()) return Text();
    // A single byte gives 0..255. A two-byte code is read as a signed 16-bit value, so bytes 0x88
    // 0x9F give 0x889F - 0x10000 = -30561.
    if (bytes.size() == 1) return number(static_cast<unsigned char>(bytes[0]));
    auto code = static_cast<uint16_t>((static_cast<unsigned char>(bytes[0]) << 8) |
                                      static_cast<unsigned char>(bytes[1]));
    return number(static_cast<int16_t>(code));
}

Text fnChr(Interp& in, const Text& args) {
    long long code;
    if (!int32Arg(in, firstArg(in, args), code)) return Text();
    if (in.codePage == CodePage::Utf8) {
        // Surrogate code points, negative values and values beyond 0x10FFFF give empty.
        if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return Text();
        char32_t c = static_cast<char32_t>(code);
        if (c < 0x10000) return Text(1, static_cast<char16_t>(c));
        // Above 0xFFFF the value is split after subtracting 0x10000: the high ten bits go to the
        // first unit and the low ten to the second.
        c -= 0x10000;
        return Text{static_cast<char16_t>(0xD800 + (c >> 10)),
                    static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
    }
    // Negative codes in range stand for their unsigned 16-bit form, so -30561 and 0x889F give the
    // same bytes. A code below 0x100 becomes a single byte.
    if (code < -32768 || code > 65535) return Text();
    auto c = static_cast<uint16_t>(code & 0xFFFF);
    std::string bytes;
    if (c > 0xFF) bytes.push_back(static_cast<char>(c >> 8));
    bytes.push_back(static_cast<char>(c & 0xFF));
    return decodeCp932(bytes);
}

Text fnUnicodeNumber(Interp& in, const Text& args) {
    Text t = firstArg(in, args);
    if (t.empty()) return Text();
    // Only the first UTF-16 unit counts, read as signed. Units from 0x8000 up come out negative,
    // and a surrogate pair yields only its high half.
    return number(static_cast<int16_t>(t[0]));
}

Text fnUnicodeChar(Interp& in, const Text& args) {
    long long code;
    if (!int32Arg(in, firstArg(in, args), code)) return Text();
    if (code < -32768 || code > 65535) return Text();
    // As in キャラクタ, a negative code wraps to its unsigned 16-bit unit.
    return Text(1, static_cast<char16_t>(code & 0xFFFF));
}

// ---- Building and counting

Text fnSpaces(Interp& in, const Text& args) {
    long long n;
    if (!int32Arg(in, firstArg(in, args), n)) return Text();
    // Counts outside 0..kMaxBuilt give empty rather than an error.
    if (n < 0 || n > kMaxBuilt) return Text();
    return Text(static_cast<size_t>(n), u' ');
}

Text fnRepeat(Interp& in, const Text& args) {
    auto p = evalArgs(in, args, 2);
    long long n;
    if (!int32Arg(in, p[0], n)) return Text();
    if (n <= 0 || p[1].empty()) return Text();
    // The test divides instead of multiplying so that it cannot overflow. With a 2-unit text, n
    // may be at most 33554432.
    if (n > kMaxBuilt / static_cast<long long>(p[1].size())) return Text();
    Text out;
    out.reserve(static_cast<size_t>(n) * p[1].size());
    for (long long k = 0; k < n; ++k) out.append(p[1]);
    return out;
}

Text fnLength(Interp& in, const Text& args) {
    return number(static_cast<long long>(evalValues(in, args, 1)[0].size()));
}

Text fnByteLength(Interp& in, const Text& args) {
    return number(static_cast<long long>(encodeCodePage(firstArg(in, args), in.codePage).size()));
}

Text fnLineCount(Interp& in, const Text& args) {
    const Value value = evalValues(in, args, 1)[0]; // counted where it stands, not copied
    const TextView t = value.view();
    long long lines = 1;
    // The count is the number of CR LF breaks plus one. So an empty text counts 1, and a trailing
    // break adds an empty last line.
    for (size_t p = t.find(kCrLf); p != Text::npos; p = t.find(kCrLf, p + 2)) ++lines;
    return number(lines);
}

Text fnCount(Interp& in, const Text& args) {
    auto p = evalArgs(in, args, 2);
    if (p[0].empty() || p[1].empty()) return u"0";
    long long count = 0;
    // The search resumes after the whole hit, so occurrences do not overlap: "aaaa" holds "aa"
    // twice.
    for (size_t pos = p[0].find(p[1]); pos != Text::npos; pos = p[0].find(p[1], pos + p[1].size()))
        ++count;
    return number(count);
}

Text fnCompare(Interp& in, const Text& args) {
    auto p = evalArgs(in, args, 2);
    // The comparison is exact, unit by unit. Equal texts give -1 and different ones give 0.
    return p[0] == p[1] ? u"-1" : u"0";
}

// ---- Searching

Text fnFind(Interp& in, const Text& args) {
    auto p = evalValues(in, args, 4);
    const Text& text = p[1].text();
    // An empty text gives 0 before the start is checked, so any start is accepted then.
    if (text.empty()) return u"0";
    long long start;
    if (!int32Arg(in, p[0].text(), start)) return Text();
    if (start < 1 || start > static_cast<long long>(text.size())) {
        in.raiseError(5, kIconInformation, text);
        return Text();
    }
    size_t pos, len;
    TextSearch search(text, p[2].text(), looseOption(p[3].text()));
    // next returns 0-based positions, and the result is shifted to 1-based; no match gives 0.
    return search.next(static_cast<size_t>(start - 1), pos, len) ? number(pos + 1) : u"0";
}

Text fnFindBackwards(Interp& in, const Text& args) {
    auto p = evalArgs(in, args, 4);
    const Text& text = p[0];
    long long start;
    if (!int32Arg(in, p[2], start)) return Text();
    if (start < 0) return Text();
    if (text.empty()) return u"0";
    // 0 (or nothing) searches from the end, and so does a start beyond it.
    size_t end = start == 0 ? text.size() : std::min(static_cast<size_t>(start), text.size());
    size_t pos, len;
    TextSearch search(text, p[1], looseOption(p[3]));
    // last finds the last match that lies wholly within the first `end` units.
    return search.last(end, pos, len) ? number(pos + 1) : u"0";
}

Text fnFindAll(Interp& in, const Text& args) {
    auto p = evalArgs(in, args, 4);
    const Text& text = p[0];
    long long start;
    if (!int32Arg(in, p[2], start)) return Text();
    // A start of 0 behaves as 1. Hits may overlap, because each search begins one unit after the
    // previous hit.
    if (start == 0) start = 1;
    if (start < 0 || text.empty()) return Text();
    TextSearch search(text, p[1], looseOption(p[3]));
    std::vector<Text> hits;
    size_t pos, len;
    for (size_t from = static_cast<size_t>(start - 1); search.next(from, pos, len); from = pos + 1)
        hits.push_back(number(pos + 1));
    // Positions are 1-based and joined with commas, so no hit gives empty.
    return joinText(hits, u",");
}

// ---- Formatting

Text fnFormat(Interp& in, const Text& args) {
    auto p = evalArgs(in, args, 2);
    return formatValue(p[0], p[1]);
}

Text fnPercent(Interp& in, const Text& args) {
    Text out;
    return formatPercent(firstArg(in, args), out) ? out : Text();
}

Text fnCurrency(Interp& in, const Text& args) {
    Text out;
    return formatCurrency(firstArg(in, args), out) ? out : Text();
}

// ---- Splitting and joining

Text splitToArray(const Text& text, const Text& delimiter) {
    std::vector<Text> cells = splitText(text, delimiter);
    // Each cell passes through escapeElement before the cells are joined with commas into one
    // array text.
    for (Text& c : cells) c = escapeElement(c);
    return joinText(cells, u",");
}

Text fnSplit(Interp& in, const Text& args) {
    auto p = evalArgs(in, args, 2);
    return splitToArray(p[0], p[1]);
}

Text fnSplitLines(Interp& in, const Text& args) {
    return splitToArray(firstArg(in, args), kCrLf);
}

Text fnJoin(Interp& in, const Text& args) {
    auto p = evalArgs(in, args, 2);
    std::vector<Text> cells;
    Text cell;
    // Half-width comma, 、 and full-width ， all separate cells. Each cell is unescaped and then
    // joined with the second argument.
    for (char16_t c : p[0]) {
        if (c == u',' || c == u'、' || c == u'，') {
            cells.push_back(unescapeElement(cell));
            cell.clear();
        } else {
            cell.push_back(c);
        }
    }
    cells.push_back(unescapeElement(cell));
    return joinText(cells, p[1]);
}

constexpr FunctionBinding kFunctions[] = {
    {u"左", fnLeft, nullptr, 2},
    {u"右", fnRight, nullptr, 2},
    {u"真ん中", fnMid, nullptr, 2},
    {u"後ろから左", fnLeftOfEnd, nullptr, 2},
    {u"置き換え", fnReplace, nullptr, 3},
    {u"削除", fnDelete, nullptr, 2},
    {u"取り出せ", fnExtract, nullptr, 4},
    {u"切り取り", fnCut, nullptr, 3},
    {u"一行だけ", fnLine, nullptr, 2},
    {u"スペース削除", fnTrim, nullptr, 1},
    {u"左のスペース削除", fnTrimLeft, nullptr, 1},
    {u"右のスペース削除", fnTrimRight, nullptr, 1},
    {u"アスキー", fnAsc, nullptr, 1},
    {u"キャラクタ", fnChr, nullptr, 1},
    {u"大文字", fnUpper, nullptr, 1},
    {u"小文字", fnLower, nullptr, 1},
    {u"全角", fnWide, nullptr, 1},
    {u"半角", fnNarrow, nullptr, 1},
    {u"ひらがな", fnHiragana, nullptr, 1},
    {u"カタカナ", fnKatakana, nullptr, 1},
    {u"ふりがな", fnFurigana, nullptr, 1},
    {u"繰り返せ", fnRepeat, nullptr, 2},
    {u"スペース", fnSpaces, nullptr, 1},
    {u"いくつ", fnCount, nullptr, 1},
    {u"行数", fnLineCount, nullptr, 1},
    {u"文字数", fnLength, nullptr, 1},
    {u"文字比較", fnCompare, nullptr, 2},
    {u"探せ", fnFind, nullptr, 2},
    {u"後ろから探せ", fnFindBackwards, nullptr, 2},
    {u"一括検索", fnFindAll, nullptr, 2},
    {u"書式", fnFormat, nullptr, 2},
    {u"バイト文字数", fnByteLength, nullptr, 1},
    {u"パーセント", fnPercent, nullptr, 1},
    {u"通貨形式", fnCurrency, nullptr, 1},
    {u"区切れ", fnSplit, nullptr, 2},
    {u"行区切り", fnSplitLines, nullptr, 1},
    {u"繋げろ", fnJoin, nullptr, 2},
    {u"Unicode番号", fnUnicodeNumber, nullptr, 1},
    {u"Unicode文字", fnUnicodeChar, nullptr, 1},
};

} // namespace

void bindStringsFamily(VocabularyBuilder& b) {
    b.bind(kFunctions);
}

} // namespace tavomi
