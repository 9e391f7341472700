/*
 * Gives the shared routine the colour and brush list file; the language is not tested here.
 */
#include "localisation/udxExtCtrlsStrsTranslate.h"

#include "localisation/TranslationLists.h"

void TdxExtCtrlsStrsTranslate::TranslateResourceStrings(TBaseLanguage Language)
{
    TranslateFromListFile(QStringLiteral("TdxExtCtrlsStrsTranslate.txt"), Language);
}
