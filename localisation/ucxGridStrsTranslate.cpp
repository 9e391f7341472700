/*
 * Binds the grid texts to their list file and forwards the requested language.
 */
#include "localisation/ucxGridStrsTranslate.h"

#include "localisation/TranslationLists.h"

void TcxGridStrsTranslate::TranslateResourceStrings(TBaseLanguage Language)
{
    TranslateFromListFile(QStringLiteral("TcxGridStrsTranslate.txt"), Language);
}
