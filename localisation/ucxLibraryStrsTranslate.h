#pragma once
// Spanish texts of the component library's messages and date words (start-up step 6).

#include "localisation/uBaseTranslator.h"

class TcxLibraryStrsTranslate : public TBaseTranslator {
public:
    using TBaseTranslator::TranslateResourceStrings;
    void TranslateResourceStrings(TBaseLanguage Language) override;
};
