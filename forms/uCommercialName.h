#pragma once
// The version label of the status bar: the file version of an executable and the text shown for it.

#include <QString>

class TCommercialName {
public:
    // "File not found" when the file does not exist; A.B.C.D for our own executable (the version the build gives
    // it); empty for any other file, which carries no version data here.
    static QString GetFileVersion(const QString& FileName);
    // Versions 14.11.x are shown as "<release label> (<version>)"; any other version as it is.
    static QString GetFromFileVersion(const QString& AFileVersion);
};

// The suite's commercial release label put before versions 14.11.x.
QString CommercialReleaseLabel();
