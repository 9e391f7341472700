/*
 * Supplies the pivot grid's list file name to the shared routine, along with the caller's
 * language.
 */
#include "localisation/ucxPivotGridStrsTranslate.h"

#include "localisation/TranslationLists.h"

void TcxPivotGridStrsTranslate::TranslateResourceStrings(TBaseLanguage Language)
{
    TranslateFromListFile(QStringLiteral("TcxPivotGridStrsTranslate.txt"), Language);
}
