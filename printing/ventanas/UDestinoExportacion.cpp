#include "printing/ventanas/UDestinoExportacion.h"

#include <Qt>

namespace {

struct TFilaDestino {
    const char* Nombre;
    const char* Titulo;
    TImageEnum Imagen;
    int Tecla;
    TPrintingMode Modo;
};

// In the enumeration's order.
const TFilaDestino Destinos[DestinoExportacionCount] = {
    {"deNone", "", ieActPreview, 0, pmScreen},
    {"deScreen", "&Pantalla", ieActPreview, Qt::Key_P, pmScreen},
    {"dePrint", "&Impresión rápida", ieActPrint, Qt::Key_I, pmPrinter},
    {"deMsExcel", "Microsoft &Excel", ieMsExcel, Qt::Key_E, pmExcel},
    {"deFilePdf", "Acrobat P&DF", ieDestPdf, Qt::Key_D, pmPDF},
    {"deFileTxt", "Archivo de &texto", ieDestTxt, Qt::Key_T, pmTxtFile},
    {"deMsOutlook", "C&orreo electrónico", ieMsOutlook, Qt::Key_O, pmOutLook},
    {"dePDFMail", "Ac&robat PDF por correo electrónico", ieGralPdfCorreo, Qt::Key_R, pmMail},
    {"deControladorFiscal", "Controlador &fiscal", ieGralImpresoraFiscal, Qt::Key_F, pmImpFiscal},
    {"deSelectPrinter", "&Seleccionar impresora", ieActPrinterSelect, Qt::Key_S, pmSelection},
    {"deMsWord", "Microsoft &Word", ieMsWord, Qt::Key_W, pmWord},
    {"deMsAccess", "Microsoft &Access", ieMsAccess, Qt::Key_A, pmAccess},
    {"deFileDbf", "Archivo D&BF", ieDestBdf, Qt::Key_B, pmScreen},
    {"deFileHtml", "Archivo &HTML", ieGralPaginaWeb, Qt::Key_H, pmWeb},
    {"deFileXml", "Archivo &XML", ieDestXml, Qt::Key_X, pmXML},
};

bool Valido(TDestinoExportacion d) { return int(d) >= 0 && int(d) < DestinoExportacionCount; }

}  // namespace

QString NombreDestino(TDestinoExportacion aDestino)
{
    return Valido(aDestino) ? QString::fromLatin1(Destinos[aDestino].Nombre) : QString();
}

QString TitleText(TDestinoExportacion aDestino)
{
    if (aDestino == deNone || !Valido(aDestino))
        throw EDestinoExportacion(QStringLiteral("TitleText indefinido para ") + NombreDestino(aDestino));
    return QString::fromUtf8(Destinos[aDestino].Titulo);
}

TImageEnum ImageEnumDestino(TDestinoExportacion aDestino)
{
    if (aDestino == deNone || !Valido(aDestino))
        throw EDestinoExportacion(QStringLiteral("ImageEnum indefinido para ") + NombreDestino(aDestino));
    return Destinos[aDestino].Imagen;
}

int TeclaDestino(TDestinoExportacion aDestino) { return Valido(aDestino) ? Destinos[aDestino].Tecla : 0; }

TPrintingMode ModoDestino(TDestinoExportacion aDestino)
{
    return Valido(aDestino) ? Destinos[aDestino].Modo : pmScreen;
}

TDestinoExportacion DestinoDeTecla(int aTecla)
{
    if (aTecla >= 'a' && aTecla <= 'z')
        aTecla -= 'a' - 'A';
    for (int i = 1; i < DestinoExportacionCount; ++i)
        if (Destinos[i].Tecla == aTecla)
            return TDestinoExportacion(i);
    return deNone;
}
