// What the registry family offers the rest of the runtime: the user's protection setting and
// the settings forms of 削除, whose handler belongs to the file-operation family.
#pragma once

#include "core/interp.h"

namespace tavomi {

// Reads the protection setting (application Tavomi, section Secure, key Key) from the user's
// settings store into in.protectionFlags and reports a setting whose check digit is wrong.
// Meant for Interp::beforeRun, so it runs at the start of every run.
void loadProtection(Interp& in);

// 削除 of レジストリの…, 設定ファイルの… and …の関連付け. False when the を-argument is none of
// these forms (the caller then deletes files); true when handled, errors included.
bool deleteSettingsForm(Interp& in, Statement& st);

} // namespace tavomi
