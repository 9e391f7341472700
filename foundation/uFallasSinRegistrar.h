#pragma once
// The failures the log could not hold.

// How many failure lines ("#FALLA", "#EXCEP") this process could not write to its log (a full disk, a folder it may
// not write): a run that counts more at its end than at its start must say its failures where its caller reads them
// and end with failures, since its log does not hold them. Lines the log's level or settings leave out are not
// counted. The log's writer (uQxWriteToLog) counts them.
long FallasSinRegistrar();
