#pragma once
// Spanish texts of the colour and brush lists (start-up step 8). It has no English list.

#include "localisation/uBaseTranslator.h"

class TdxExtCtrlsStrsTranslate : public TBaseTranslator {
public:
    using TBaseTranslator::TranslateResourceStrings;
    void TranslateResourceStrings(TBaseLanguage Language) override;
};
