#pragma once
// Issuer and run settings of a batch: created once by the send data module and handed to the document list, which
// only borrows it.

#include "platform/rtl/DateTime.h"

#include <QString>

class TSistema {
public:
    QString RutCompany;      // RUT of the issuing company
    QString RutEnvia;        // RUT of the person who signs and sends
    TDateTime FchResol = 0;  // date of the resolution that authorises the issuer
    qint32 NroResol = 0;     // number of that resolution
    TDateTime FechaResolucionBoleta = 0;
    qint32 NroResolucionBoleta = 0;
    QString systemDir;                 // folder of the external programs used for stamping
    QString workingDir;                // working folder
    QString certFileName;              // signing certificate file
    QString certPassword;              // its password: never logged
    bool ambienteProduccion = false;   // true: the authority's production environment; false: certification
    bool sistemaPuntoDeVenta = false;  // true: the sales adapter marks documents with mntBruto = 1

    // workingDir with a trailing "/" followed by "DTE/". Every read creates the folder (and missing parents) when it
    // does not exist. An empty workingDir gives the relative "DTE/", never a folder at the file-system root.
    QString workingDirDTE() const;

    // The tax authority's own RUT.
    QString rutSII() const { return QStringLiteral("60803000-K"); }
};
