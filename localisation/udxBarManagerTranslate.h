#pragma once
// Spanish texts of bars and ribbons: pickers, customisation dialog, messages, quick-access toolbar (start-up step 3).

#include "localisation/uBaseTranslator.h"

class TdxBarManagerTranslate : public TBaseTranslator {
public:
    using TBaseTranslator::TranslateResourceStrings;
    void TranslateResourceStrings(TBaseLanguage Language) override;
};
