// Every family of built-in commands, functions and settings, and the vocabulary they make.
#pragma once

#include "core/tables.h"

#include <memory>

namespace tavomi {

void bindEngineFamily(VocabularyBuilder& b);   // waiting, stopping, running and including files
void bindEverydayFamily(VocabularyBuilder& b); // showing, asking, assigning, calculating

// The vocabulary with every family that has landed bound to its spellings.
std::shared_ptr<const Vocabulary> buildVocabulary();

} // namespace tavomi
