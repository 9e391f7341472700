#pragma once
// A detail line of the dispatch-guide book: one guide with its state of annulment and its reference document.

#include "platform/rtl/DateTime.h"

#include <QString>
#include <QtGlobal>

class TDTEIEGD_Detalle {
public:
    double Folio = 0;
    qint32 Anulado = 0;  // 0 none, 1 folio annulled, 2 guide annulled, 3 guide returned
    qint32 TpoOper = 0;  // transfer kind
    TDateTime FchDoc = 0;
    QString RUTDoc;
    QString RznSoc;
    double MntNeto = 0;
    double TasaImp = 0;  // VAT rate in percent
    double IVA = 0;
    double MntTotal = 0;
    double MntModificado = 0;
    qint32 TpoDocRef = 0;  // type of the referenced document, 0 = none
    double FolioDocRef = 0;
    TDateTime FchDocRef = 0;
};
