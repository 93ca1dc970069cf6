// Internet transfers: the pieces of the family that tests reach directly.
#pragma once

#include "core/interp.h"
#include "platform/http.h"

#include <string>
#include <string_view>

namespace tavomi {

// Kept per running program in Interp::familyState<InternetState>().
struct InternetState {
    HttpClient* client = nullptr; // null: libcurl, made on first use
    std::unique_ptr<HttpClient> ownClient;
};

// The file name an address gives: its last path segment without query or fragment,
// %-decoded as UTF-8. False for "", ".", "..", or a name holding "/", "\" or NUL.
bool fileNameOfAddress(std::string_view url, Text& name);

// The encoding a page declares: the charset of a <meta> element (http-equiv or HTML5), else
// of the Content-Type header. EUC-JP, ISO-2022-JP and UTF-8 are told apart; anything else is
// Shift-JIS.
int declaredEncoding(std::string_view body, std::string_view contentType);

} // namespace tavomi
