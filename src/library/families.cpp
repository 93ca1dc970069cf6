#include "library/families.h"

#include "core/flow.h"

namespace tavomi {

std::shared_ptr<const Vocabulary> buildVocabulary(std::span<const FamilyBinder> upper) {
    // Registration order is fixed by the vocabulary lists, not by this list: a family only
    // attaches handlers to spellings that are already in their place.
    static constexpr void (*kFamilies[])(VocabularyBuilder&) = {
        bindControlFlowFamily, bindEngineFamily,    bindEverydayFamily,   bindStringsFamily,
        bindFilesFamily,       bindEncodingsFamily, bindNumbersFamily,    bindDatesFamily,
        bindArraysFamily,      bindPatternsFamily,  bindDictionaryFamily, bindSortingFamily,
        bindRegistryFamily,    bindFileOpsFamily,   bindProgramsFamily,   bindSystemInfoFamily,
        bindChannelFamily,     bindInternetFamily,  bindArchivesFamily,
    };
    VocabularyBuilder b;
    for (auto bind : kFamilies) bind(b);
    for (auto bind : upper) bind(b);
    return b.build();
}

} // namespace tavomi
