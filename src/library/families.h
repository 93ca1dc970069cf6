// Every family of built-in commands, functions and settings, and the vocabulary they make.
#pragma once

#include "core/tables.h"

#include <memory>
#include <span>

namespace tavomi {

void bindEngineFamily(VocabularyBuilder& b);   // waiting, stopping, running and including files
void bindEverydayFamily(VocabularyBuilder& b); // showing, asking, assigning, calculating
void bindStringsFamily(VocabularyBuilder& b); // cutting, searching, converting and formatting texts
void bindFilesFamily(VocabularyBuilder& b); // reading and saving text, CSV, TSV and byte-list files
void bindEncodingsFamily(VocabularyBuilder& b);  // text encodings, detection, Base64 and URL forms
void bindNumbersFamily(VocabularyBuilder& b);    // mathematics, rounding, radixes, random numbers
void bindDatesFamily(VocabularyBuilder& b);      // clock, dates and times
void bindArraysFamily(VocabularyBuilder& b);     // array and table functions
void bindPatternsFamily(VocabularyBuilder& b);   // search commands and regular-expression patterns
void bindDictionaryFamily(VocabularyBuilder& b); // dictionary functions
void bindSortingFamily(VocabularyBuilder& b);    // sorting in every order
void bindRegistryFamily(
    VocabularyBuilder& b); // registry, settings files, application settings and file associations
void bindFileOpsFamily(VocabularyBuilder& b);    // file and folder operations
void bindProgramsFamily(VocabularyBuilder& b);   // other programs, their windows, and power
void bindSystemInfoFamily(VocabularyBuilder& b); // the system's and the runtime's own versions
void bindChannelFamily(VocabularyBuilder& b);    // messages between programs
void bindInternetFamily(VocabularyBuilder& b);   // downloads and form posts over http(s)
void bindArchivesFamily(VocabularyBuilder& b);   // compressing and extracting archives

// The vocabulary with every family that has landed bound to its spellings; `upper` binds the
// families of the layers above the library (windows and controls).
using FamilyBinder = void (*)(VocabularyBuilder&);
std::shared_ptr<const Vocabulary> buildVocabulary(std::span<const FamilyBinder> upper = {});

} // namespace tavomi
