/*
 * Routes an integer language to the enum overload, which each derived translator implements.
 */
#include "localisation/uBaseTranslator.h"

void TBaseTranslator::TranslateResourceStrings(int Language)
{
    // The cast selects the enum overload; without it this method would call itself forever.
    TranslateResourceStrings(static_cast<TBaseLanguage>(Language));
}
