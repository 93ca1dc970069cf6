/*
 * Turns the command-line words and the TAVOMI_CODEPAGE value into an Options record, and supplies
 * the usage text. parseOptions applies the environment's code page first, then scans the words
 * left to right. Words before the program are read as options, the first word that is not an
 * option becomes the program, and every later word is copied into args unchanged. Most errors stop
 * the scan at once and are left in Options::error.
 */
#include "startup/options.h"

#include <algorithm>
#include <cctype>

namespace tavomi {

namespace {

// Each byte goes through unsigned char so that bytes above 127, as in multibyte text, are valid
// input to std::tolower.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Names match without regard to case, so "UTF8" and "SJIS" are both accepted; on an unknown name
// cp keeps its value and false is returned.
bool parseCodePage(const std::string& value, CodePage& cp) {
    std::string v = lower(value);
    if (v == "utf-8" || v == "utf8") {
        cp = CodePage::Utf8;
        return true;
    }
    if (v == "cp932" || v == "932" || v == "shift_jis" || v == "sjis") {
        cp = CodePage::Cp932;
        return true;
    }
    return false;
}

} // namespace

const char* usageText() {
    return "使い方: tavomi [オプション] PROGRAM.kex [引数...]\n"
           "       tavomi /run PROGRAM.kex\n"
           "       tavomi --encode IN.kex OUT.kxq\n"
           "\n"
           "  --console          メッセージと質問を端末に出す(画面がないときも同じ)\n"
           "  --codepage=utf-8   文字コード0をUTF-8にする(既定はcp932)\n"
           "  --encode IN OUT    プログラムを.kxq形式にする\n"
           "  --help             この説明を出す\n"
           "  --version          版を出す\n"
           "\n"
           "環境変数 TAVOMI_CODEPAGE=utf-8 は --codepage=utf-8 と同じ(オプションが優先)\n";
}

Options parseOptions(const std::vector<std::string>& argv, const char* envCodePage) {
    Options o;
    // A null or empty variable counts as unset. A bad value records an error, but the scan goes
    // on, so a later error replaces that message and a later --codepage overrides the code page.
    if (envCodePage && *envCodePage && !parseCodePage(envCodePage, o.codePage))
        o.error = std::string("TAVOMI_CODEPAGE の値が正しくありません: ") + envCodePage;
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // Once the program is known, every later word belongs to it, even one that looks like an
        // option.
        if (!o.program.empty()) {
            o.args.push_back(a);
            continue;
        }
        std::string la = lower(a);
        if (la == "/run") {
            if (i + 1 < argv.size()) {
                o.program = argv[++i];
                continue;
            }
            o.error = "/run のあとにプログラムファイルがありません";
            return o;
        }
        // A single word such as "/run X.kex" is split after its fifth character, and the program
        // name keeps its original case.
        if (la.rfind("/run ", 0) == 0) {
            o.program = a.substr(5);
            continue;
        }
        if (a == "--console") {
            o.console = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (la.rfind("--codepage=", 0) == 0) {
            if (!parseCodePage(a.substr(11), o.codePage)) {
                o.error = "知らない文字コードです: " + a.substr(11);
                return o;
            }
        } else if (a == "--encode") {
            // With argv {"--encode","a.kex"}, i is 0 and 0+2 >= 2, so the output name is missing.
            if (i + 2 >= argv.size()) {
                o.error = "--encode には入力と出力のファイル名が要ります";
                return o;
            }
            o.encode = true;
            o.encodeIn = argv[i + 1];
            o.encodeOut = argv[i + 2];
            i += 2;
        } else if (a.size() > 1 && a[0] == '-') {
            o.error = "知らないオプションです: " + a;
            return o;
        } else {
            o.program = a;
        }
    }
    return o;
}

} // namespace tavomi
