#include "dte/authority/UDTEToken.h"

#include "dte/signature/uDTESign.h"

#include "platform/rtl/Codecs.h"
#include "platform/rtl/SystemFolders.h"

#include <QFile>

bool TDTEToken::obtenerXMLToken(const QString& seed, const QString& certFileName, const QString& certPassword,
                                const QString& WorkDirDTE, QString& XML, QString& Error)
{
    const QString carpeta = IncludeTrailingPathDelimiter(WorkDirDTE);
    const QString entrada = carpeta + QStringLiteral("Token.XML");
    const QString salida = carpeta + QStringLiteral("TokenOut.XML");
    QFile::remove(entrada);
    QFile::remove(salida);

    const QString solicitud = QStringLiteral("<getToken><Item><Semilla>%1</Semilla></Item></getToken>").arg(seed);
    if (!ReemplazarArchivo(entrada, EncodeCp1252(solicitud + QStringLiteral("\r\n")), Error))
        return false;

    TDTESign firma;
    firma.SetNormalizeNEL(false);
    firma.SetCertFilename(certFileName);
    firma.SetCertPassword(certPassword);
    QString errorFirma;
    if (!firma.SignToken(entrada, salida, errorFirma)) {
        Error = errorFirma;
        return false;
    }
    QByteArray bytes;
    if (!LeerArchivo(salida, bytes, Error))
        return false;
    XML = DecodeCp1252(bytes);
    return true;
}

bool TDTEToken::ObtenerValores(const QString& XMLToken, QString& strToken, QString& Error)
{
    strToken.clear();
    if (!XMLToken.contains(QStringLiteral("<ESTADO>00</ESTADO>"))) {
        Error = QStringLiteral(" Ver lista de errores");
        return false;
    }
    const QString apertura = QStringLiteral("<TOKEN>");
    const qsizetype inicio = XMLToken.indexOf(apertura);
    const qsizetype fin = XMLToken.indexOf(QStringLiteral("</TOKEN>"));
    if (inicio >= 0 && fin >= inicio + apertura.size())
        strToken = XMLToken.mid(inicio + apertura.size(), fin - inicio - apertura.size());
    return true;
}
