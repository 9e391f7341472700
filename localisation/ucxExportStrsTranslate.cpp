/*
 * Hands the export texts' list file to the shared routine, keeping no state between calls.
 */
#include "localisation/ucxExportStrsTranslate.h"

#include "localisation/TranslationLists.h"

void TcxExportStrsTranslate::TranslateResourceStrings(TBaseLanguage Language)
{
    TranslateFromListFile(QStringLiteral("TcxExportStrsTranslate.txt"), Language);
}
