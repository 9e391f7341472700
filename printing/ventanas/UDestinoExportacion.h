#pragma once
// The destinations the chooser ("Enviar a") can offer, each with its caption (an accelerator letter after "&"), its
// icon of the image repository, its key and the printing mode a choice of it yields.

#include "forms/uQxRepositoryImages.h"
#include "printing/uPrntDestConst.h"

#include "platform/rtl/Exceptions.h"

#include <QString>

enum TDestinoExportacion {
    deNone,
    deScreen,
    dePrint,
    deMsExcel,
    deFilePdf,
    deFileTxt,
    deMsOutlook,
    dePDFMail,
    deControladorFiscal,
    deSelectPrinter,
    deMsWord,
    deMsAccess,
    deFileDbf,
    deFileHtml,
    deFileXml,
};

inline constexpr int DestinoExportacionCount = deFileXml + 1;

OVLN_DECLARE_EXCEPTION(EDestinoExportacion, Exception)

// The value's name ("deScreen"); "" outside the enumeration.
QString NombreDestino(TDestinoExportacion aDestino);
// The caption ("&Pantalla"); deNone raises "TitleText indefinido para deNone".
QString TitleText(TDestinoExportacion aDestino);
// The icon; deNone raises "ImageEnum indefinido para deNone".
TImageEnum ImageEnumDestino(TDestinoExportacion aDestino);
// The accelerator key (Qt::Key_P ... ); 0 for deNone.
int TeclaDestino(TDestinoExportacion aDestino);
// The printing mode a choice yields (deNone and deFileDbf: pmScreen).
TPrintingMode ModoDestino(TDestinoExportacion aDestino);
// The destination of an accelerator key (a letter, either case); deNone for any other key.
TDestinoExportacion DestinoDeTecla(int aTecla);
