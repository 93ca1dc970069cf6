// The object kinds: kind words, the order they are recognised in, and what each reports.
#pragma once

#include "core/text.h"

#include <cstddef>

namespace tavomi::ui {

enum class Kind {
    Window,
    Button,
    TextBox,
    MultiText,
    Picture,
    Image,
    Label,
    DropList,
    ComboList,
    VScroll,
    HScroll,
    Check,
    Option,
    ListView,
    List,
    Frame,
    Shape,
    Line,
    FolderList,
    DriveList,
    Toolbar,
    Progress,
    TreeView,
    StatusBar,
    Tab,
    Slider,
    RichText,
    Browser,
    Grid,
    Turtle,
    Timer,
    Count
};

struct KindInfo {
    Kind kind;
    const char16_t* word;     // the kind word a creation text begins with
    const char16_t* reported; // the word the object reports for itself (events, オブジェクト名)
    bool available;           // false: its widget arrives with a later part of the toolkit
};

// Kinds in the order creation texts are tested (リストビュー before リスト).
const KindInfo* creationKinds(size_t& count);
const KindInfo& kindInfo(Kind k);
// The kind whose word begins `text`, in creation order; nullptr when none.
const KindInfo* kindOfCreationText(TextView text);
// The kind for a name in lookup order (which spells the shape シェイプ); nullptr when none.
const KindInfo* kindOfLookupName(TextView name, size_t& wordLength);

// Whether `text` begins with a word that names objects by kind (control kinds as names are
// written, window kinds, タイマー).
bool beginsWithKindWord(TextView text);

// Window kinds with their type numbers; -1 when `text` does not begin with one.
int windowTypeOf(TextView text, Text& kindWord);

// Whether a text could name an object before the program has used any window: then only kind
// words and the special names can, so other texts never start the toolkit (nor load it).
bool mightNameObject(TextView text);

} // namespace tavomi::ui
