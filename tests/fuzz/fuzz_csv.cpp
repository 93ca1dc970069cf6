// libFuzzer entry: comma- and tab-separated files. Arbitrary file text is read (no crash,
// and writing what was read then reading it again gives the same table); cells built from the
// input are written and read back as the same cells.

#include "core/arrays.h"
#include "core/text.h"
#include "library/encoding_csv.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using tavomi::Text;
using tavomi::TextView;

void check(bool ok, const char* what, tavomi::TableFormat f) {
    if (ok) return;
    std::fprintf(stderr, "csv property failed (%s): %s\n",
                 f == tavomi::TableFormat::Csv ? "CSV" : "TSV", what);
    std::abort();
}

// The input as rows of cells: 0x01 ends a cell, 0x02 a row.
std::vector<std::vector<Text>> cellsOf(TextView t) {
    std::vector<std::vector<Text>> rows(1, std::vector<Text>(1));
    for (char16_t c : t) {
        if (c == 1)
            rows.back().emplace_back();
        else if (c == 2)
            rows.emplace_back(1);
        else
            rows.back().back().push_back(c);
    }
    return rows;
}

Text tableOf(const std::vector<std::vector<Text>>& rows) {
    Text table;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r) table.append(u"\r\n");
        for (size_t c = 0; c < rows[r].size(); ++c) {
            if (c) table.push_back(u',');
            table.append(tavomi::escapeElement(rows[r][c]));
        }
    }
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Text text = tavomi::fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    for (auto f : {tavomi::TableFormat::Csv, tavomi::TableFormat::Tsv}) {
        const Text table = tavomi::tableFromDelimited(text, f);
        const Text file = tavomi::delimitedFromTable(table, f);
        check(tavomi::tableFromDelimited(file, f) == table, "read, write, read", f);

        // Cells a program could hold.
        const auto rows = cellsOf(text);
        const Text written = tavomi::delimitedFromTable(tableOf(rows), f);
        check(tavomi::tableFromDelimited(written, f) == tableOf(rows), "write, read", f);
    }
    return 0;
}
