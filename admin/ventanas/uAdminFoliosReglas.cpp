/*
 * Reads the settings for handling document books and decides, from plain values, what can be done
 * with them: which rows to list, which range a choice yields, whether a book may be reassigned and
 * which expiry questions to ask. Only LeerConfigAdminFolios reaches outside, to the database, the
 * registry and the command line; the rest compute their answer from their parameters and keep no
 * state. Its flags are meant to feed the statement builders and PermiteAsignarFolio, and the rows
 * of SentenciaFoliosDisponibles have the shape ElegirFolio expects. Refusals come back as values
 * or texts, not as exceptions.
 */
#include "admin/ventanas/uAdminFoliosReglas.h"

#include "environment/uInicializacion.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/rtl/RegistryStore.h"
#include "platform/rtl/SystemFolders.h"

#include <QCoreApplication>

// ModuloRestaurante and TieneCompras are not read here and keep the defaults of the struct.
TConfigAdminFolios LeerConfigAdminFolios(db::Connection& AConexion, bool AConfigModoVentas)
{
    TConfigAdminFolios c;
    // Only the first row counts, and each value is trimmed and upper-cased, so " s " passes a
    // later test against "S". A query without a row gives an empty list, which the size checks
    // below turn into "keep the defaults".
    const auto leer = [&AConexion](const QString& sql) -> QStringList {
        QStringList valores;
        const auto rs = AConexion.OpenRecordset(sql);
        if (rs->IsOpen() && !rs->Eof())
            for (int i = 0; i < rs->FieldCount(); ++i)
                valores << rs->Fields(i).Value().ToString().trimmed().toUpper();
        return valores;
    };
    // GVA16 is read on the purchase side too, because EMITE_BOLETA comes from there whatever the
    // mode.
    const QStringList ventas =
        leer(QStringLiteral("SELECT ASIG_FOLIO_AUTOMATICO, FOLIO_MODO_CENTRALIZADO, EMITE_BOLETA FROM GVA16"));
    if (ventas.size() == 3)
        c.EmiteBoleta = ventas[2] == u"S";
    const QStringList lado =
        AConfigModoVentas ? ventas
                          : leer(QStringLiteral("SELECT ASIG_FOLIO_AUTOMATICO, FOLIO_MODO_CENTRALIZADO FROM CPA10"));
    // The test is for at least two values because the sales list carries three and the purchase
    // list two; the first two columns must stay in the same order in both statements.
    if (lado.size() >= 2) {
        c.AsignaFolioAutomaticamente = lado[0] == u"S";
        c.FolioModoCentralizado = lado[1] == u"S";
    }
    TRegistry registro(HKEY_LOCAL_MACHINE);
    if (registro.OpenKeyReadOnly(RegKeyLlaves))
        c.ProgramaImportacion = registro.ReadString(RegValueProgramaImportacionFolios).trimmed();
    const QStringList args = QCoreApplication::arguments();
    // Index 0 is the program itself, and value() gives an empty string when the argument is
    // absent, so a short command line leaves these fields blank.
    c.Usuario = args.value(3);
    c.Empresa = args.value(4);
    if (HayInicializacion())
        c.DirSistema = Inicializacion().SystemDir();
    return c;
}

TAyudaTalonarios AyudaTalonarios(bool AConfigModoVentas, const TConfigAdminFolios& AConfig)
{
    const QString archivo = AConfigModoVentas      ? QStringLiteral("Ventas.chm")
                            : AConfig.TieneCompras ? QStringLiteral("Compras.chm")
                                                   : QStringLiteral("Proveedores.chm");
    const QString carpeta = AConfig.DirSistema.trimmed();
    // Without a system folder the bare file name is returned, not a path that starts with a
    // separator.
    return {carpeta.isEmpty() ? archivo : IncludeTrailingPathDelimiter(carpeta) + archivo,
            AConfigModoVentas ? 100402 : 12890};
}

QString FiltroTalonarios(bool AVigentes, bool ATerminados)
{
    if (AVigentes && ATerminados)
        return QString();
    if (AVigentes)
        return QStringLiteral("VENCIDO = 0 AND TERMINADO = 0");
    if (ATerminados)
        return QStringLiteral("VENCIDO = 1 OR TERMINADO = 1");
    // With neither box ticked the list should be empty: the other filters test the flags for 0 and
    // 1, so a flag holding one of those never equals 3.
    return QStringLiteral("VENCIDO = 3");
}

TFolioElegido ElegirFolio(const std::vector<TFilaFolioDisponible>& AFilas, bool ACentralizado)
{
    TFolioElegido r;
    const TFilaFolioDisponible* elegida = nullptr;
    int marcadas = 0;
    for (const TFilaFolioDisponible& f : AFilas)
        if (f.Seleccionado) {
            ++marcadas;
            // The pointer refers into the caller's vector and is used only after the count has
            // proved to be exactly one.
            elegida = &f;
        }
    if (marcadas == 0) {
        r.Mensaje = QStringLiteral("Debe seleccionar un (1) folio");
        return r;
    }
    if (marcadas > 1) {
        r.Mensaje = QStringLiteral("Debe seleccionar solo un (1) folio");
        return r;
    }
    // A downloaded range is consumed from its start, so the first free number is counted back from
    // the end: 1 to 100 with 40 available gives 100 - 40 + 1 = 61, that is 61 to 100. The
    // centralised statement selects no CANT_DISPONIBLES, so that range is taken from FolioDesde as
    // it stands.
    r.FolioDesde = ACentralizado ? elegida->FolioDesde : elegida->FolioHasta - elegida->CantDisponibles + 1;
    r.FolioHasta = elegida->FolioHasta;
    r.XmlFolio = elegida->XmlFolios;
    r.IdFolio = elegida->IdFolio;
    return r;
}

// The order of the tests matters: a new book is allowed even under automation, and automation
// refuses a book even when it is finished or expired.
TPermisoAsignarFolio PermiteAsignarFolio(const TLibroAAsignar& ALibro, bool AAsignaFolioAutomaticamente, TDateTime AHoy)
{
    if (ALibro.Nuevo)
        return TPermisoAsignarFolio::Permitido;
    if (AAsignaFolioAutomaticamente && ALibro.TieneParametroAsignacion)
        return TPermisoAsignarFolio::Automatizado;
    const QString tipo = ALibro.TipoDte.trimmed();
    const bool sinVencimiento = tipo == u"39" || tipo == u"41" || tipo == u"52";
    // Proximo equal to NroHasta still leaves one number to use; with NroHasta 100 the book is
    // finished once Proximo is 101.
    if (ALibro.Proximo > ALibro.NroHasta)
        return TPermisoAsignarFolio::Permitido;
    // Whole days are compared, and the expiry day itself already counts as expired.
    if (!sinVencimiento && ALibro.FechaVto > 0 && DateOf(AHoy) >= DateOf(ALibro.FechaVto))
        return TPermisoAsignarFolio::Permitido;
    return TPermisoAsignarFolio::NoTerminadoNiVencido;
}

QString MensajeAsignarFolio(TPermisoAsignarFolio APermiso)
{
    switch (APermiso) {
    case TPermisoAsignarFolio::NoTerminadoNiVencido:
        return QStringLiteral("El talonario no está terminado / vencido. No es posible reasignar folios.");
    case TPermisoAsignarFolio::Automatizado:
        return QStringLiteral(
            "El talonario está parametrizado para la automatización de folios. No es posible reasignar folios.");
    case TPermisoAsignarFolio::Permitido:
        break;
    }
    return QString();
}

QString SentenciaFoliosDisponibles(bool AEsVentas, bool AAsignaFolioAutomaticamente, bool AFolioModoCentralizado,
                                   bool AModuloRestaurante)
{
    // Both flags are needed for the centralised source. ElegirFolio must be told the same mode, or
    // it would compute the start from a count this statement does not return.
    if (AAsignaFolioAutomaticamente && AFolioModoCentralizado) {
        QString sql = QStringLiteral(
            "SELECT T.T_DOC_DTE, T.DESC_DTE, F.FOLIO_DESDE, F.FOLIO_HASTA, F.FECHA_VTO, F.XML_FOLIOS, "
            "F.ID_FOLIO_A_UTILIZAR AS ID_FOLIO FROM FOLIO_A_UTILIZAR F JOIN GVA113 T ON (F.T_DOC_DTE COLLATE "
            "Modern_Spanish_CI_AI = T.T_DOC_DTE COLLATE Modern_Spanish_CI_AI) WHERE F.TALONARIO < 0 AND F.ORIGEN = ");
        sql += AEsVentas ? QStringLiteral("'V'") : QStringLiteral("'C'");
        if (AModuloRestaurante)
            sql += QStringLiteral(" AND T.T_DOC_DTE <> '56'");
        return sql + QStringLiteral(" ORDER BY F.FOLIO_DESDE DESC");
    }
    QString sql = QStringLiteral(
        "SELECT T.T_DOC_DTE, T.DESC_DTE, F.FOLIO_DESDE, F.FOLIO_HASTA, F.FECHA_VTO, F.XML_FOLIOS, F.CANT_DISPONIBLES, "
        "F.ID_FOLIO_DESCARGADO AS ID_FOLIO FROM FOLIO_DESCARGADO F JOIN GVA113 T ON (F.ID_GVA113 = T.ID_GVA113) "
        "WHERE F.CANT_DISPONIBLES > 0");
    // The purchase side is limited to type 52, so the restaurant exclusion of 56 only matters for
    // sales.
    if (!AEsVentas)
        sql += QStringLiteral(" AND T.T_DOC_DTE = '52'");
    else if (AModuloRestaurante)
        sql += QStringLiteral(" AND T.T_DOC_DTE <> '56'");
    return sql + QStringLiteral(" ORDER BY F.FOLIO_DESDE DESC");
}

QString SentenciaTiposASolicitar(bool AEmiteBoleta, bool AModuloRestaurante)
{
    QStringList codigos;
    if (AEmiteBoleta)
        codigos << QStringLiteral("'39'") << QStringLiteral("'41'");
    codigos << QStringLiteral("'34'") << QStringLiteral("'52'") << QStringLiteral("'33'") << QStringLiteral("'61'");
    if (!AModuloRestaurante)
        codigos << QStringLiteral("'56'");
    // With both flags false the list is '34', '52', '33', '61', '56'; its order has no effect
    // because the statement sorts by T_DOC_DTE.
    return QStringLiteral("SELECT ID_GVA113, T_DOC_DTE, DESC_DTE FROM GVA113 ") +
           QStringLiteral("WHERE T_DOC_DTE IN (") + codigos.join(QStringLiteral(", ")) +
           QStringLiteral(") ORDER BY T_DOC_DTE");
}

QStringList ArgumentosImportacion(const QString& AUsuario, const QString& AEmpresa)
{
    // Started with these after the program path, the process finds user and company at arguments 3
    // and 4, the positions LeerConfigAdminFolios reads.
    return {QStringLiteral(" "),    QStringLiteral("A"), AUsuario,           AEmpresa,
            QStringLiteral("3487"), QStringLiteral(" "), QStringLiteral(" ")};
}

std::vector<TControlVencimiento> ControlesVencimiento(const QString& ATipoDte, TDateTime AFechaVto,
                                                      TDateTime AFechaVtoTalonario, TDateTime AHoy)
{
    const QString tipo = ATipoDte.trimmed();
    if (tipo != u"33" && tipo != u"34" && tipo != u"56" && tipo != u"61")
        return {};
    // Without a typed date there is nothing to compare, so this is the only question returned.
    if (AFechaVto <= 0)
        return {TControlVencimiento::FaltaFecha};
    std::vector<TControlVencimiento> r;
    if (DateOf(AFechaVto) > DateOf(AFechaVtoTalonario))
        r.push_back(TControlVencimiento::ExcedeCaf);
    // Both questions can apply: a typed date of 10 May against an expiry of 5 May, with today 5
    // May, gives ExcedeCaf and then Vencido. An empty result means nothing to ask.
    if (DateOf(AHoy) >= DateOf(AFechaVtoTalonario))
        r.push_back(TControlVencimiento::Vencido);
    return r;
}
