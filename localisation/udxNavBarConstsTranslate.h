#pragma once
// Spanish texts of the navigation bar (start-up step 11).

#include "localisation/uBaseTranslator.h"

class TdxNavBarConstsTranslate : public TBaseTranslator {
public:
    using TBaseTranslator::TranslateResourceStrings;
    void TranslateResourceStrings(TBaseLanguage Language) override;
};
