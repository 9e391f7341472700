/*
 * Arms and tests a length-limit notice, holding its only state in the caller's flag.
 */
#include "controls/core/UCWStdJwReglas.h"

bool VerMaxLenAlEntrar(int Largo, int MaxLength) { return Largo == 0 && MaxLength >= 1; }

bool VerificarMaxLen(bool& VerMaxLen, int Largo, int MaxLength)
{
    if (Largo == 0 && MaxLength > 0)
        VerMaxLen = true;
    return VerMaxLen && Largo == MaxLength;
}
