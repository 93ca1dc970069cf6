// Property handlers: one per object kind, each offered the request after (or instead of) the
// table every control shares. Later kinds add their handler to the dispatch table.
#pragma once

#include "ui/state.h"

namespace tavomi::ui {

struct PropRequest {
    Text name;   // trimmed property name
    Text source; // the program text after the assignment, unevaluated
    Text value;  // the value in its written form (raw list or evaluated text)
    double number = 0;
};

struct PropReply {
    Text result;
    bool refused = false; // the direction asked for is not offered
};

enum Direction { kWrite = 0, kRead = -1 };

struct PropContext {
    Interp& in;
    UiState& st;
};

// True when the handler knows the name (it may still refuse the direction).
using PropertyHandler = bool (*)(PropContext&, Direction, UiObject&, PropRequest&, PropReply&);

bool commonProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);
bool timerProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);

// The elements of a list value: evaluated one by one when the written source is a list itself.
std::vector<Text> listElements(Interp& in, const PropRequest& rq);

} // namespace tavomi::ui
