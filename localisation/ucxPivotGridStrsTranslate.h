#pragma once
// Spanish texts of the pivot grid (start-up step 10).

#include "localisation/uBaseTranslator.h"

class TcxPivotGridStrsTranslate : public TBaseTranslator {
public:
    using TBaseTranslator::TranslateResourceStrings;
    void TranslateResourceStrings(TBaseLanguage Language) override;
};
