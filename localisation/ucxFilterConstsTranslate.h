#pragma once
// Spanish texts of the filter operators and the filter box entries of grids and editors (start-up step 1).

#include "localisation/uBaseTranslator.h"

class TcxFilterConstsTranslate : public TBaseTranslator {
public:
    using TBaseTranslator::TranslateResourceStrings;
    void TranslateResourceStrings(TBaseLanguage Language) override;
};
