#pragma once
// The plain edit's length notice (TEditJw.OnReachLen), free of widgets.

// On entry: whether the notice is armed (the text is empty and there is a length limit).
bool VerMaxLenAlEntrar(int Largo, int MaxLength);
// On each change: arms the notice when the text became empty, and answers whether OnReachLen fires (armed and the
// text as long as MaxLength). The notice stays armed.
bool VerificarMaxLen(bool& VerMaxLen, int Largo, int MaxLength);
