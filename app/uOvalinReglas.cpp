#include "app/uOvalinReglas.h"

#include "foundation/uQxRadUtils.h"
#include "platform/rtl/SystemFolders.h"

#include <QStringConverter>

QString NombreArchivoXML(const QString& Prefijo, const QString& TDocDte, const QString& TComp, const QString& NComp)
{
    const QString tipo = TDocDte.trimmed();
    const bool boleta = tipo == QLatin1String("39") || tipo == QLatin1String("41");
    QString nombre = Prefijo + u'_' + (boleta ? NComp : TComp + NComp) + QStringLiteral(".xml");
    nombre.replace(u'/', u'_');
    return nombre;
}

QString TextoXMLAMostrar(const QString& Prefijo, const QString& Texto, const QString& HojaEstilo)
{
    QString t = Texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lineas = t.split(u'\n');
    if (Prefijo == QLatin1String("SII")) {
        if (!lineas.value(0).contains(QLatin1String("ISO-8859-1")))
            lineas.insert(0, QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    } else if (Prefijo == QLatin1String("RTA_SII")) {
        if (!HojaEstilo.isEmpty())
            lineas.insert(qMin(1, int(lineas.size())),
                          QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"%1\"?>").arg(HojaEstilo));
    } else
        return Texto;
    return lineas.join(QStringLiteral("\r\n"));
}

QByteArray BytesXMLAMostrar(const QString& Texto)
{
    const QString primera = Texto.section(u'\n', 0, 0);
    if (primera.contains(QLatin1String("ISO-8859-1"), Qt::CaseInsensitive)) {
        QByteArray b;
        b.reserve(Texto.size());
        for (QChar c : Texto)
            b.append(c.unicode() < 256 ? char(c.unicode()) : '?');
        return b;
    }
    return Texto.toUtf8();
}

TRutaResultados RutaResultados(const QStringList& Lineas)
{
    if (Lineas.isEmpty())
        return TRutaResultados::Ninguno;
    if (Lineas.size() > 1)
        return TRutaResultados::Log;
    return Lineas.first().contains(QLatin1String("DOCTYPE HTML")) ? TRutaResultados::Html : TRutaResultados::Caja;
}

bool FechasEnOrden(TDateTime Desde, TDateTime Hasta) { return !(DateOf(Hasta) < DateOf(Desde)); }

TAvisoCertificado DecidirAvisoCertificado(bool HayCertificado, TDateTime Vence, TDateTime Hoy, TDateTime UltimoAviso)
{
    if (!HayCertificado)
        return TAvisoCertificado::SinCertificado;
    if (DateOf(Vence) - DateOf(Hoy) <= 30 && DateOf(UltimoAviso) != DateOf(Hoy))
        return TAvisoCertificado::Vence;
    return TAvisoCertificado::Ninguno;
}

QString TextoAvisoCertificado(TAvisoCertificado Aviso, TDateTime Vence)
{
    switch (Aviso) {
    case TAvisoCertificado::SinCertificado:
        return QStringLiteral("El usuario logueado no tiene un certificado digital asociado, \r\no el certificado "
                              "digital está vencido. \r\nVerifique los datos desde el Administrador de certificados.");
    case TAvisoCertificado::Vence:
        return QStringLiteral("Su certificado digital vencerá el día: ") + DateToStr(Vence) + u'.';
    case TAvisoCertificado::Ninguno:
        break;
    }
    return QString();
}

TAvisoCertificado AvisoVigenciaCertificado(const QString& Carpeta, const QString& Empresa, const QString& Usuario,
                                           bool HayCertificado, TDateTime Vence, TDateTime Hoy)
{
    TRadUtils ini;
    const QString clave = QStringLiteral("CERTIFICADO_") + Usuario;
    const QString ayer = DateToStr(DateOf(Hoy) - 1);
    const QString leido = ini.ReadStringDef(Carpeta, QStringLiteral("General.ini"), Empresa, clave, ayer, ptNone);
    const TDateTime ultimo = StrToDateDef(leido, DateOf(Hoy) - 1);
    const TAvisoCertificado aviso = DecidirAvisoCertificado(HayCertificado, Vence, Hoy, ultimo);
    if (aviso == TAvisoCertificado::Vence)
        ini.WriteString(Carpeta, QStringLiteral("General.ini"), Empresa, clave, DateToStr(DateOf(Hoy)), ptNone);
    return aviso;
}

QString NumeroFiltro(const QString& TextoMascara)
{
    QString t = TextoMascara;
    t.remove(u'-');
    return t.trimmed();
}

bool PuedeCambiarEstadoSIIManual(const QString& Estado, bool Seleccionado)
{
    return Seleccionado && Estado == QLatin1String("Enviado");
}

QMap<QString, bool> HabilitacionAcciones(const TEstadoAcciones& E)
{
    return {
        {QStringLiteral("actActualizarCompPendSII"), E.SIIPendientes || E.SIIEnviados || E.SIIRechazados},
        {QStringLiteral("actEnvRecSII"), E.FilasSII > 0},
        {QStringLiteral("actActualizarCompPendCLI"),
         E.CLIPendientes || E.CLIEnviados || E.CLIRechazados || E.CLILeidos},
        {QStringLiteral("actEnviarCli"), E.FilasCLI > 0},
        {QStringLiteral("actEnviarAceptados"), E.FilasAceptados > 0},
        {QStringLiteral("actReciboLey19983"), E.FilasAceptados > 0},
        {QStringLiteral("actEnviarBoletas"), E.FilasBoletas > 0},
        {QStringLiteral("actSelectAll"), E.FilasActiva > 0},
        {QStringLiteral("actUnSelectAll"), E.FilasActiva > 0},
    };
}

QString ArchivoAyudaOvalin(const QString& CarpetaSistema, const QString& SistemasInstalados, const TArchivosAyuda& A)
{
    QString archivo = A.PorDefecto.trimmed().isEmpty() ? ArchivoAyudaPorDefecto : A.PorDefecto.trimmed();
    if (SistemasInstalados.contains(u'O') && !A.Restaurante.trimmed().isEmpty())
        archivo = A.Restaurante.trimmed();
    else if (SistemasInstalados.contains(u'X') && !A.SistemaX.trimmed().isEmpty())
        archivo = A.SistemaX.trimmed();
    return CarpetaSistema.trimmed().isEmpty() ? archivo : IncludeTrailingPathDelimiter(CarpetaSistema) + archivo;
}

QString TextoColumnaDocumento(const QString& Documento, const QString& TDocDte)
{
    const QString texto = Documento.trimmed();
    return texto.isEmpty() ? TDocDte.trimmed() : texto;
}

TTecladoInicio TecladoSegunAjuste(const QString& Valor)
{
    const QString v = Valor.trimmed().toUpper();
    if (v == QStringLiteral("PROGRAMA"))
        return TTecladoInicio::Programa;
    if (v == QStringLiteral("NINGUNO"))
        return TTecladoInicio::Ninguno;
    return TTecladoInicio::Tactil;
}

QString LineaTecladoInstalado(TTecladoInicio Teclado, const QString& Programa)
{
    switch (Teclado) {
    case TTecladoInicio::Programa:
        return QStringLiteral("Teclado en pantalla: el programa %1.").arg(Programa);
    case TTecladoInicio::Ninguno:
        return QStringLiteral("Teclado en pantalla: ninguno (ajuste %1 = NINGUNO); las acciones de teclado no "
                              "muestran nada.")
            .arg(AjusteTecladoEnPantalla);
    case TTecladoInicio::Tactil:
        break;
    }
    return QStringLiteral("Teclado en pantalla: el teclado táctil sobre las ventanas.");
}
