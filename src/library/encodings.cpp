// Built-in family: text encodings, detection, Base64 and URL forms.
#include "core/interp.h"
#include "library/common.h"
#include "library/encoding_args.h"
#include "library/encoding_codecs.h"
#include "library/encoding_forms.h"
#include "library/families.h"
#include "library/fileio.h"
#include "library/store_guard.h"

#include <algorithm>

namespace tavomi {

namespace {

// Reads a file for a function; a missing file is error 201, any other fault 210.
bool readForFunction(Interp& in, const Text& name, std::string& bytes) {
    Text description;
    FileStatus status = readRegularFile(name, bytes, description);
    if (status == FileStatus::Ok) return true;
    if (status == FileStatus::NotFound)
        in.raiseError(201, kIconError, name);
    else
        in.raiseError(210, kIconWarning, name);
    return false;
}

// When the argument names a regular file, its bytes are examined; otherwise the argument's own
// UTF-16LE bytes are. A failed read has already raised its error and gives empty text.
Text fnDetect(Interp& in, const Text& args) {
    Text subject = evalArgs(in, args, 1)[0];
    std::string bytes;
    if (isRegularFile(subject)) {
        if (!readForFunction(in, subject, bytes)) return Text();
    } else {
        bytes = encodeUtf16Le(subject); // the text's own bytes
    }
    return encodingLabel(detectEncoding(bytes));
}

// 変換: the text is taken as bytes of the from-encoding and those bytes turned into the
// to-encoding; a result in 1-4 is a byte text holding the encoded bytes.
Text fnConvert(Interp& in, const Text& args) {
    std::vector<Text> p = argPieces(args);
    // Missing arguments become empty pieces so that p[1] and p[2] can always be read. Each
    // encoding outside kEncShiftJis..kEncUtf16 raises error 41 with the word as shown.
    p.resize(std::max<size_t>(p.size(), 3));
    Text subject = in.evaluate(p[0]);
    int codes[2];
    for (int k = 0; k < 2; ++k) {
        Text shown;
        codes[k] = encodingArgumentQuiet(in, p[1 + k], shown);
        if (codes[k] < kEncShiftJis || codes[k] > kEncUtf16) {
            in.raiseError(41, kIconInformation, shown);
            return Text();
        }
    }
    Text text;
    // The first step brings the subject to ordinary text. For Shift_JIS it already is. For UTF-16,
    // its UTF-16LE bytes are read in the program's code page. Otherwise its code-page bytes are
    // decoded with the from-encoding.
    switch (codes[0]) {
    case kEncShiftJis:
        text = subject;
        break;
    case kEncUtf16:
        text = decodeCodePage(encodeUtf16Le(subject), in.codePage);
        break;
    default:
        text = decodeWith(encodeCodePage(subject, in.codePage), codes[0], in.codePage);
    }
    // The second step returns Shift_JIS text as it stands. For other targets, the encoded bytes
    // are packed two at a time into UTF-16LE code units, which makes the byte text.
    switch (codes[1]) {
    case kEncShiftJis:
        return text;
    case kEncUtf16:
        return decodeUtf16Le(encodeCodePage(text, in.codePage));
    default:
        return decodeUtf16Le(encodeWith(text, codes[1], in.codePage));
    }
}

Text fnBase64(Interp& in, const Text& args) {
    Text name = evalArgs(in, args, 1)[0];
    std::string bytes;
    if (!readForFunction(in, name, bytes)) return Text();
    return base64Encode(bytes);
}

Text fnRestore(Interp& in, const Text& args) {
    std::vector<Text> p = evalArgs(in, args, 2);
    Text form;
    // The form word is made half width with ASCII upper case, then full width, so "base64",
    // "Base64" and "ＢＡＳＥ６４" all match.
    for (char16_t c : toHalfWidth(p[1]))
        form.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c);
    form = toFullWidth(form);
    std::string bytes;
    if (form == u"ＢＡＳＥ６４") {
        bytes = base64Decode(p[0]);
    } else if (form == u"バイナリ") {
        // A malformed byte list gives empty text without raising an error.
        if (!parseByteList(p[0], bytes)) return Text();
    } else {
        in.raiseError(40, kIconInformation, u"復元元の形式");
        return Text();
    }
    // The restored bytes are read in the program's code page.
    return decodeCodePage(bytes, in.codePage);
}

void cmdRestore(Interp& in, Statement& st) {
    // The object is taken as Base64 and its bytes replace the target file in one rename. A bad
    // name or missing folder raises 202; any other write fault raises 203 with the system's
    // description.
    if (!in.checkProtection(1)) return;
    std::string bytes = base64Decode(in.evaluate(st.object));
    Text name = in.evaluate(st.target);
    if (refusedForStore(in, systemPath(name), StoreAccess::Write)) return;
    Text description;
    FileStatus status = writeFileAtomically(name, bytes, description);
    if (status == FileStatus::BadName || status == FileStatus::NotFound)
        in.raiseError(202, kIconError, name);
    else if (status == FileStatus::Fault)
        in.raiseError(203, kIconError, description);
}

Text fnUrlForm(Interp& in, const Text& args) {
    std::vector<Text> p = argPieces(args);
    p.resize(std::max<size_t>(p.size(), 2));
    Text subject = in.evaluate(p[0]);
    int encoding = encodingArgument(in, p[1]);
    std::string bytes;
    // kEncAuto gives no bytes, so the result is empty; kEncByteList takes the subject itself as a
    // list such as "65,66".
    if (encoding == kEncAuto) return Text();
    if (encoding == kEncByteList) {
        if (!parseByteList(subject, bytes)) return Text();
    } else {
        bytes = encodeWith(subject, encoding, in.codePage);
    }
    return urlEncode(bytes);
}

Text fnByteList(Interp& in, const Text& args) {
    return formatByteList(encodeCodePage(evalArgs(in, args, 1)[0], in.codePage));
}

Text fnScramble(Interp& in, const Text& args) {
    std::vector<Text> p = evalArgs(in, args, 2);
    // Only the low 16 bits of the key are kept, because codes are 16 bits: 65537 acts as 1.
    unsigned key = static_cast<unsigned>(static_cast<unsigned long long>(toInteger(p[1])) & 0xFFFF);
    Text out;
    return scrambleText(p[0], key, out) ? out : Text();
}

constexpr CommandBinding kCommands[] = {
    {u"復元", cmdRestore, nullptr, 0},
};

constexpr FunctionBinding kFunctions[] = {
    {u"簡易符号化", fnScramble, nullptr, 1},   {u"バイナリ配列", fnByteList, nullptr, 1},
    {u"ＵＲＬ形式", fnUrlForm, nullptr, 1},    {u"復元", fnRestore, nullptr, 1},
    {u"符号化", fnBase64, nullptr, 1},         {u"変換", fnConvert, nullptr, 3},
    {u"文字コード判別", fnDetect, nullptr, 1},
};

} // namespace

void bindEncodingsFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
    b.bind(kFunctions);
}

} // namespace tavomi
