// Comma- and tab-separated files and the array texts they hold in memory. Fields that need it
// are quoted with inner quotes doubled, so a file reads back as the table that was written.
#pragma once

#include "core/text.h"

namespace tavomi {

enum class TableFormat { Text, Csv, Tsv };

// The format word (ＣＳＶ/カンマ区切り, ＴＳＶ/タブ区切り, テキスト; any width and case);
// false when the word is none of them.
bool tableFormatFromWord(TextView word, TableFormat& format);
// The format a file name implies: ".csv" and ".tsv" in any case; plain text otherwise.
TableFormat tableFormatFromName(TextView fileName);

// File text (records separated by CR LF, LF or CR) to an array text: cells escaped and joined
// by ",", rows by CR LF. A final line end stays a final CR LF.
Text tableFromDelimited(TextView fileText, TableFormat format);
// Array text to file text: rows joined by CR LF, without a line end of their own at the end.
// CSV writes numbers bare and every other field quoted; TSV quotes only a field that holds a
// tab, a quote, a line break or blanks at either end.
Text delimitedFromTable(TextView table, TableFormat format);

} // namespace tavomi
