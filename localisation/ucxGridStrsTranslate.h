#pragma once
// Spanish texts of the grid: empty view, filter panel, group box, confirmations (start-up step 7).

#include "localisation/uBaseTranslator.h"

class TcxGridStrsTranslate : public TBaseTranslator {
public:
    using TBaseTranslator::TranslateResourceStrings;
    void TranslateResourceStrings(TBaseLanguage Language) override;
};
