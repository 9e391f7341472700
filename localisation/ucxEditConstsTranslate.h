#pragma once
// Spanish texts of the editors: validation and conversion messages, buttons, date words (start-up step 4).

#include "localisation/uBaseTranslator.h"

class TcxEditConstsTranslate : public TBaseTranslator {
public:
    using TBaseTranslator::TranslateResourceStrings;
    void TranslateResourceStrings(TBaseLanguage Language) override;
};
