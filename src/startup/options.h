// The command line of tavomi.
#pragma once

#include "core/codepage.h"

#include <string>
#include <vector>

namespace tavomi {

struct Options {
    bool console = false;
    bool help = false;
    bool version = false;
    bool encode = false;
    std::string encodeIn, encodeOut;
    CodePage codePage = CodePage::Cp932;
    std::string program;           // empty: none given
    std::vector<std::string> args; // what follows the program
    std::string error;             // non-empty: the command line is wrong
};

// `envCodePage` is the value of TAVOMI_CODEPAGE (may be null).
Options parseOptions(const std::vector<std::string>& argv, const char* envCodePage);

const char* usageText();

} // namespace tavomi
