// Built-in family: reading and saving text, CSV, TSV and byte-list files.
#include "core/brackets.h"
#include "core/interp.h"
#include "core/source.h"
#include "library/common.h"
#include "library/encoding_args.h"
#include "library/encoding_codecs.h"
#include "library/encoding_cp932.h"
#include "library/encoding_csv.h"
#include "library/encoding_forms.h"
#include "library/families.h"
#include "library/fileio.h"
#include "library/store_guard.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tavomi {

namespace {

constexpr char16_t kByteListMessage[] =
    u"バイナリ配列が正しくありません。\\nバイナリ配列は10進数で指定してください。";

// The table format: the word as written, or what it evaluates to, or else the file name.
TableFormat formatArgument(Interp& in, const Text& raw, const Text& fileName) {
    TableFormat f;
    if (!raw.empty() && (tableFormatFromWord(raw, f) || tableFormatFromWord(in.evaluate(raw), f)))
        return f;
    return tableFormatFromName(fileName);
}

// A keyword argument such as バイナリ: as written, or else its value (evaluated once).
Text keywordArgument(Interp& in, const Text& raw, std::initializer_list<TextView> words) {
    if (raw.empty()) return raw;
    for (TextView w : words)
        if (raw == w) return raw;
    return in.evaluate(raw);
}

void reportWrite(Interp& in, FileStatus status, const Text& name, const Text& description) {
    if (status == FileStatus::BadName || status == FileStatus::NotFound)
        in.raiseError(202, kIconError, name);
    else if (status == FileStatus::Fault)
        in.raiseError(203, kIconWarning, description);
}

// True when some CR or LF is not part of a CR LF pair.
bool hasLoneLineEnd(TextView t) {
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == u'\n') return true;
        if (t[i] == u'\r') {
            if (i + 1 >= t.size() || t[i + 1] != u'\n') return true;
            ++i;
        }
    }
    return false;
}

Text openFile(Interp& in, const Text& args) {
    std::vector<Text> p = argPieces(args);
    p.resize(std::max<size_t>(p.size(), 3));
    Text name = in.evaluate(p[0]);
    int encoding = p[1].empty() ? kEncShiftJis : encodingArgument(in, p[1]);
    TableFormat format = formatArgument(in, p[2], name);

    std::string bytes;
    Text description;
    FileStatus status = readRegularFile(name, bytes, description);
    if (status == FileStatus::NotFound) {
        // "0" is what an unbracketed path with "\" evaluates to: a division.
        if (name == u"0")
            in.raiseError(204, kIconInformation, name);
        else
            in.raiseError(201, kIconError, name);
        return Text();
    }
    if (status != FileStatus::Ok) {
        in.raiseError(210, kIconWarning, name);
        return Text();
    }
    if (encoding == kEncByteList) return formatByteList(bytes);
    Text text;
    if (encoding == kEncAuto) {
        int detected = detectEncoding(bytes);
        text = detected == kEncShiftJis ? decodeCp932Table(bytes)
                                        : decodeWith(bytes, detected, in.codePage);
    } else {
        text = decodeWith(bytes, encoding, in.codePage);
    }
    if (hasLoneLineEnd(text)) text = normaliseLineEnds(text);
    if (format != TableFormat::Text) text = tableFromDelimited(text, format);
    return text;
}

Text fnOpen(Interp& in, const Text& args) {
    return openFile(in, args);
}

Text fnOpenEuc(Interp& in, const Text& args) {
    return openFile(in, args + u",ＥＵＣ");
}

Text fnOpenJis(Interp& in, const Text& args) {
    return openFile(in, args + u",ＪＩＳ");
}

void cmdSave(Interp& in, Statement& st) {
    if (!in.checkProtection(1)) return;
    const auto& a = splitCached(st, {u"で", u"として"});
    // A text box gives its text; every other を-argument is a value (pictures and browser
    // documents are saved by their own parts).
    Text content;
    if (!in.objects || !in.objects->objectText(in, trimBlanks(st.object), content))
        content = in.evaluate(st.object);
    Text name = in.evaluate(st.target);
    int encoding = kEncShiftJis;
    if (name.empty()) {
        // Without a file name the user is asked; the chosen filter picks the encoding.
        int filterIndex = 0;
        if (!in.platform.dialogs ||
            in.platform.dialogs->saveFile(
                Text(),
                u"テキストファイル (*.txt)|*.txt|EUC形式|*.txt|JIS形式|*.txt|UTF-8形式|*.txt|"
                u"Unicode形式|*.txt|すべてのファイル|*.*|",
                name, filterIndex) != 1 ||
            name.empty())
            return;
        encoding = filterIndex >= 1 && filterIndex <= 4 ? filterIndex : kEncShiftJis;
    } else if (!a[0].empty()) {
        encoding = encodingArgument(in, a[0]);
    }
    // An automatic or unknown encoding has no form of its own: the code page is used.
    if (encoding == kEncAuto) encoding = kEncShiftJis;

    if (refusedForStore(in, systemPath(name), StoreAccess::Write)) return;
    std::string bytes;
    if (encoding == kEncByteList) {
        // The whole list is checked before the file is touched.
        if (!parseByteList(content, bytes)) {
            in.raiseErrorText(kByteListMessage, 90, kIconInformation);
            return;
        }
    } else {
        TableFormat format = formatArgument(in, a[1], name);
        if (format != TableFormat::Text) content = delimitedFromTable(content, format);
        bytes = encodeWith(content, encoding, in.codePage);
    }
    Text description;
    reportWrite(in, writeFileAtomically(name, bytes, description), name, description);
}

// Inserts `text` after line `line` of the file's bytes. Line ends are found in the bytes (CR
// and LF never occur inside a CP932 or UTF-8 character), so nothing else in the file changes;
// the inserted line ends the way the file's lines do.
std::string insertAtLine(const std::string& data, size_t line, const std::string& text,
                         bool newline) {
    if (data.empty()) return text;
    std::string lineEnd = "\r\n";
    size_t current = 1, i = 0;
    while (true) {
        size_t end = data.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            // The last line has no line end.
            return data + (current == line && !newline ? "" : lineEnd) + text;
        }
        size_t next =
            end + (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n' ? 2 : 1);
        lineEnd = data.substr(end, next - end);
        if (current == line)
            return data.substr(0, end) + (newline ? lineEnd : "") + text + data.substr(end);
        // Past the last line of a file that ends with a line end: a new last line.
        if (next >= data.size()) return data + text + lineEnd;
        i = next;
        ++current;
    }
}

void cmdAppend(Interp& in, Statement& st) {
    if (!in.checkProtection(1)) return;
    const auto& a = splitCached(st, {u"で", u"として"});
    Text text = in.evaluate(st.object);
    // 「FILE」のN行目: the last top-level の followed by a place with 行目; a name that merely
    // contains の stays whole.
    Text target = st.target;
    Text place;
    if (size_t pos = findLastOutside(target, u"の"); pos > 0) {
        Text after = target.substr(pos);
        if (contains(after, u"行目")) {
            place = after;
            target = target.substr(0, pos - 1);
        }
    }
    Text name = in.evaluate(target);
    if (refusedForStore(in, systemPath(name), StoreAccess::Write)) return;
    Text mode = keywordArgument(in, a[0], {u"バイナリ", u"改行しない"});
    bool binary = mode == u"バイナリ";
    bool noNewline = mode == u"改行しない";
    TableFormat format = formatArgument(in, a[1], name);
    if (!binary && format != TableFormat::Text) text = delimitedFromTable(text, format);

    Text description;
    if (!place.empty()) {
        Text numberText = in.evaluate(place.substr(0, place.size() - 2));
        double n = isNumeric(numberText) ? parseNumber(numberText) : 0;
        if (!(n >= 1) || n != std::floor(n)) {
            in.raiseError(9, kIconWarning, numberText);
            return;
        }
        size_t line = n >= 1e15 ? static_cast<size_t>(-1) : static_cast<size_t>(n);
        std::string data;
        FileStatus status = readRegularFile(name, data, description);
        if (status == FileStatus::NotFound) {
            data.clear(); // a missing file counts as empty
        } else if (status != FileStatus::Ok) {
            reportWrite(in, status, name, description);
            return;
        }
        std::string result =
            insertAtLine(data, line, encodeCodePage(text, in.codePage), !noNewline);
        reportWrite(in, writeFileAtomically(name, result, description), name, description);
        return;
    }

    std::string bytes;
    if (binary) {
        if (!parseByteList(text, bytes)) {
            in.raiseErrorText(kByteListMessage, 90, kIconInformation);
            return;
        }
    } else {
        bytes = encodeCodePage(text, in.codePage);
        if (!noNewline) bytes += "\r\n";
    }
    reportWrite(in, appendToFile(name, bytes, description), name, description);
}

constexpr CommandBinding kCommands[] = {
    {u"追加保存", cmdAppend, u"で として", 0},
    {u"保存", cmdSave, u"で として", 0},
};

constexpr FunctionBinding kFunctions[] = {
    {u"開け", fnOpen, nullptr, 1},
    {u"ＥＵＣで開け", fnOpenEuc, nullptr, 1},
    {u"ＪＩＳで開け", fnOpenJis, nullptr, 1},
};

} // namespace

void bindFilesFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
    b.bind(kFunctions);
}

} // namespace tavomi
