/*
 * Names the filter builder's list file and leaves choosing the rows by language to the shared
 * routine.
 */
#include "localisation/ucxFilterControlStrsTranslate.h"

#include "localisation/TranslationLists.h"

void TcxFilterControlStrsTranslate::TranslateResourceStrings(TBaseLanguage Language)
{
    TranslateFromListFile(QStringLiteral("TcxFilterControlStrsTranslate.txt"), Language);
}
