#include "registry/uReglasConciliacion.h"

#include "platform/rtl/Currency.h"
#include "platform/rtl/Variant.h"

#include <QFileInfo>
#include <QSet>
#include <cmath>

namespace {

const QString DocumentoSoloEnRegistro = QStringLiteral("Documento inexistente en Vandrel.");

}  // namespace

TTextosSeleccionConciliacion TextosSeleccionConciliacion(bool EsCompras, bool EsConsolidado)
{
    TTextosSeleccionConciliacion t;
    t.Caption = QStringLiteral("Conciliación de documentos");
    t.Accion = QStringLiteral("Conciliar documentos Registro de Compras");
    t.Instruccion =
        QStringLiteral("Ingrese el directorio y nombre de los archivos a procesar (descargados del sitio web del SII)");
    if (EsConsolidado) {
        t.Caption = EsCompras ? QStringLiteral("Conciliación de DTEs de compras consolidada")
                              : QStringLiteral("Conciliación de DTEs de ventas consolidada");
        t.Accion = QStringLiteral("Conciliar documentos consolidados");
        t.Informacion = QStringLiteral(
            "Antes de conciliar es necesario que se hayan importado los documentos de todas las sucursales.");
    } else if (EsCompras) {
        t.Informacion = QStringLiteral(
            "Antes de conciliar, si es necesario, genere el archivo de Documentos NO electrónicos recibidos y/o el "
            "archivo de Caracterización de Compra. Suba esta información en la página del SII mediante la opción "
            "\"Carga masiva de complementos\".");
    } else {
        t.Informacion = QStringLiteral(
            "Antes de conciliar, si es necesario, genere el archivo de Documentos NO electrónicos emitidos. Suba esta "
            "información en la página del SII mediante la opción \"Carga masiva de complementos\".");
        t.Accion = QStringLiteral("Conciliar documentos Registro de Ventas");
    }
    if (!EsCompras)
        t.Instruccion =
            QStringLiteral("Ingrese el directorio y nombre del archivo a procesar (descargado del sitio web del SII)");
    t.Espera = EsCompras ? QStringLiteral("Detectando diferencias en documentos del Registro de Compras")
                         : QStringLiteral("Detectando diferencias en documentos del Registro de ventas");
    return t;
}

bool ConciliarDocumentosHabilitado(const QStringList& aArchivos)
{
    bool alguno = false;
    for (const QString& a : aArchivos) {
        if (a.isEmpty())
            continue;
        alguno = true;
        const QString ext = QFileInfo(a).suffix();
        if (ext.isEmpty() || u'.' + ext.toUpper() != QStringLiteral(".CSV"))
            return false;
    }
    return alguno;
}

QString ErrorPeriodoConciliacion(bool aVacio, TDateTime aPeriodo)
{
    if (aVacio)
        return QStringLiteral("El período es un dato obligatorio.");
    if (aPeriodo < EncodeDate(2017, 8, 1))
        return QStringLiteral("El Registro de Compras y Ventas está disponible a partir del mes de Agosto 2017.");
    return QString();
}

QString ErrorNombresRepetidos(const QStringList& aArchivos)
{
    QSet<QString> vistos;
    for (const QString& a : aArchivos) {
        if (a.isEmpty())
            continue;
        if (vistos.contains(a))
            return QStringLiteral("Existen nombres de archivos repetidos.");
        vistos.insert(a);
    }
    return QString();
}

QString ErrorArchivoInexistente(const QStringList& aArchivos, const std::function<bool(const QString&)>& aExiste)
{
    for (const QString& a : aArchivos)
        if (!a.isEmpty() && !aExiste(a))
            return QStringLiteral("No se encontró el archivo ") + a +
                   QStringLiteral("\rCompruebe que el directorio y el nombre de archivo sean correctos.");
    return QString();
}

TFilaCentrada FilaVentasCentrada(int aAltoGrupo, int aAltoEtiqueta)
{
    TFilaCentrada f;
    f.TopEtiqueta = int(std::lround(aAltoGrupo / 2.0 - aAltoEtiqueta / 2.0));
    f.TopEdit = f.TopEtiqueta;
    f.TopBoton = f.TopEtiqueta - 2;
    return f;
}

QString NombreArchivoAyuda(TArchivoAyudaRegistro aArchivo)
{
    switch (aArchivo) {
    case TArchivoAyudaRegistro::CasaCentral:
        return QStringLiteral("CasaCentral.chm");
    case TArchivoAyudaRegistro::ModuloCompras:
        return QStringLiteral("Compras.chm");
    case TArchivoAyudaRegistro::ComprasSecundario:
        return QStringLiteral("Proveedores.chm");
    case TArchivoAyudaRegistro::ModuloVentas:
        break;
    }
    return QStringLiteral("Ventas.chm");
}

namespace {

TArchivoAyudaRegistro ArchivoCompras(bool TieneCompras)
{
    return TieneCompras ? TArchivoAyudaRegistro::ModuloCompras : TArchivoAyudaRegistro::ComprasSecundario;
}

}  // namespace

TTemaAyudaRegistro AyudaSeleccionConciliacion(bool EsCompras, bool EsConsolidado, bool TieneCompras)
{
    if (EsCompras)
        return EsConsolidado ? TTemaAyudaRegistro{TArchivoAyudaRegistro::CasaCentral, 14501}
                             : TTemaAyudaRegistro{ArchivoCompras(TieneCompras), 12907};
    return EsConsolidado ? TTemaAyudaRegistro{TArchivoAyudaRegistro::CasaCentral, 14500}
                         : TTemaAyudaRegistro{TArchivoAyudaRegistro::ModuloVentas, 1004301};
}

TTemaAyudaRegistro AyudaResultadoConciliacion(bool EsCompras, bool TieneCompras)
{
    return EsCompras ? TTemaAyudaRegistro{ArchivoCompras(TieneCompras), 12907}
                     : TTemaAyudaRegistro{TArchivoAyudaRegistro::ModuloVentas, 1004301};
}

TTemaAyudaRegistro AyudaSolucionDiferencias(bool EsCompras, bool EsConsolidado, bool TieneCompras)
{
    if (EsCompras)
        return EsConsolidado ? TTemaAyudaRegistro{TArchivoAyudaRegistro::CasaCentral, 14501}
                             : TTemaAyudaRegistro{ArchivoCompras(TieneCompras), 12911};
    // The sales link's topic is 100431, not the window's 1004301.
    return EsConsolidado ? TTemaAyudaRegistro{TArchivoAyudaRegistro::CasaCentral, 14500}
                         : TTemaAyudaRegistro{TArchivoAyudaRegistro::ModuloVentas, 100431};
}

TTemaAyudaRegistro AyudaRegistro(bool EsCompras, bool EsCentral, bool TieneCompras)
{
    if (EsCompras)
        return EsCentral ? TTemaAyudaRegistro{TArchivoAyudaRegistro::CasaCentral, 11004}
                         : TTemaAyudaRegistro{ArchivoCompras(TieneCompras), 12907};
    return EsCentral ? TTemaAyudaRegistro{TArchivoAyudaRegistro::CasaCentral, 11003}
                     : TTemaAyudaRegistro{TArchivoAyudaRegistro::ModuloVentas, 1004301};
}

QString FormatoImporteResultado() { return QStringLiteral("#,###,###,###,##0."); }

std::shared_ptr<db::Recordset> CrearRecordsetResultados()
{
    auto rs = std::make_shared<db::Recordset>();
    auto columna = [&](const char* nombre, db::DataType tipo, int tamano) {
        db::FieldDef d;
        d.Name = QString::fromLatin1(nombre);
        d.Type = tipo;
        d.DefinedSize = tamano;
        d.Attributes = db::FieldAttr::Updatable;
        rs->AppendField(d);
    };
    using db::DataType;
    // Texts without size (0): the display cuts nothing.
    columna("DIF", DataType::Boolean, 1);
    columna("T_DOC_DTE", DataType::VarChar, 0);
    columna("FOLIO", DataType::VarChar, 0);
    columna("COD_PROVEEDOR", DataType::VarChar, 0);
    columna("RUT", DataType::VarChar, 0);
    columna("RAZON_SOCIAL", DataType::VarChar, 0);
    columna("FECHA_DOCTO", DataType::DBDate, 8);
    for (const char* importe :
         {"MONTO_EXENTO", "MONTO_NETO", "IVA_RECUPERABLE", "IVA_USO_COMUN", "IVA_NO_RECUPERABLE", "MONTO_TOTAL"})
        columna(importe, DataType::Currency, 13);
    columna("TIPO_COMPRA", DataType::Integer, 4);
    columna("DETALLE", DataType::VarChar, 0);
    columna("VALOR_OTROS_IMPUESTOS", DataType::Currency, 13);
    columna("TCOMP", DataType::VarChar, 0);
    columna("NCOMP", DataType::VarChar, 0);
    columna("SUCURSAL", DataType::Integer, 4);
    rs->Open();
    return rs;
}

namespace {

Variant Importe(long double v) { return Variant(Currency::FromDouble(double(v))); }

}  // namespace

void LlenarRecordsetResultados(db::Recordset& aRs, const TComprobanteChileResultadoComparacionList& aLista, bool aTodos,
                               bool aEsConsolidado)
{
    db::Field& dif = aRs.FieldByName(QStringLiteral("DIF"));
    db::Field& tipo = aRs.FieldByName(QStringLiteral("T_DOC_DTE"));
    db::Field& folio = aRs.FieldByName(QStringLiteral("FOLIO"));
    db::Field& codigo = aRs.FieldByName(QStringLiteral("COD_PROVEEDOR"));
    db::Field& rut = aRs.FieldByName(QStringLiteral("RUT"));
    db::Field& razon = aRs.FieldByName(QStringLiteral("RAZON_SOCIAL"));
    db::Field& fecha = aRs.FieldByName(QStringLiteral("FECHA_DOCTO"));
    db::Field& exento = aRs.FieldByName(QStringLiteral("MONTO_EXENTO"));
    db::Field& neto = aRs.FieldByName(QStringLiteral("MONTO_NETO"));
    db::Field& ivaRec = aRs.FieldByName(QStringLiteral("IVA_RECUPERABLE"));
    db::Field& ivaComun = aRs.FieldByName(QStringLiteral("IVA_USO_COMUN"));
    db::Field& ivaNoRec = aRs.FieldByName(QStringLiteral("IVA_NO_RECUPERABLE"));
    db::Field& total = aRs.FieldByName(QStringLiteral("MONTO_TOTAL"));
    db::Field& tipoCompra = aRs.FieldByName(QStringLiteral("TIPO_COMPRA"));
    db::Field& detalle = aRs.FieldByName(QStringLiteral("DETALLE"));
    db::Field& otros = aRs.FieldByName(QStringLiteral("VALOR_OTROS_IMPUESTOS"));
    db::Field& tcomp = aRs.FieldByName(QStringLiteral("TCOMP"));
    db::Field& ncomp = aRs.FieldByName(QStringLiteral("NCOMP"));
    db::Field& sucursal = aRs.FieldByName(QStringLiteral("SUCURSAL"));
    for (int i = 0; i < aLista.Count(); ++i) {
        TComprobanteChileResultadoComparacionItem& r = *aLista.GetComprobanteChileResultadoComparacionItem(i);
        if (!r.Dif() && !aTodos)
            continue;
        aRs.AddNew();
        dif.SetValue(r.Dif());
        tipo.SetValue(QString::number(r.TDocDTE()));
        folio.SetValue(QString::number(r.Folio()));
        codigo.SetValue(r.Codigo());
        rut.SetValue(r.Rut());
        razon.SetValue(r.RazonSocial());
        fecha.SetValue(r.FechaDocto() == 0 ? Variant::Null() : Variant::FromDateTime(r.FechaDocto()));
        exento.SetValue(Importe(r.MontoExento()));
        neto.SetValue(Importe(r.MontoNeto()));
        ivaRec.SetValue(Importe(r.IvaRecuperable()));
        ivaComun.SetValue(Importe(r.IvaUsoComun()));
        ivaNoRec.SetValue(Importe(r.IvaNoRecuperable()));
        total.SetValue(Importe(r.MontoTotal()));
        tipoCompra.SetValue(r.TipoTransaccion());
        detalle.SetValue(DetalleResultado(r.Diferencias()));
        otros.SetValue(Importe(r.ValorOtrosImpuestos()));
        tcomp.SetValue(r.TComp());
        ncomp.SetValue(r.NComp());
        sucursal.SetValue(aEsConsolidado ? Variant(r.Sucursal()) : Variant::Null());
        aRs.Update();
    }
}

QString DetalleResultado(const QStringList& aLineas)
{
    QString texto;
    for (const QString& l : aLineas)
        texto += l + QStringLiteral("\r\n");
    return texto;
}

bool SoloEnRegistro(const QStringList& aLineas)
{
    return aLineas.size() == 1 && aLineas.first() == DocumentoSoloEnRegistro;
}

bool SoloEnRegistroDetalle(const QString& aDetalle) { return aDetalle == DetalleResultado({DocumentoSoloEnRegistro}); }

int CantidadConDiferencias(const TComprobanteChileResultadoComparacionList& aLista)
{
    int n = 0;
    for (int i = 0; i < aLista.Count(); ++i)
        if (aLista.GetComprobanteChileResultadoComparacionItem(i)->Dif())
            ++n;
    return n;
}

QString TextoDocumentosProcesados(int aCantidad)
{
    return QStringLiteral("Documentos procesados: ") + QString::number(aCantidad);
}

QString TextoDocumentosConDiferencias(int aCantidad)
{
    return QStringLiteral("Documentos con diferencias: ") + QString::number(aCantidad);
}

const QStringList& CamposImporteResultado()
{
    static const QStringList campos = {
        QStringLiteral("MONTO_EXENTO"),  QStringLiteral("MONTO_NETO"),         QStringLiteral("IVA_RECUPERABLE"),
        QStringLiteral("IVA_USO_COMUN"), QStringLiteral("IVA_NO_RECUPERABLE"), QStringLiteral("VALOR_OTROS_IMPUESTOS"),
        QStringLiteral("MONTO_TOTAL"),
    };
    return campos;
}

QList<TColumnaResultado> ColumnasResultado(bool EsCompras, bool EsConsolidado)
{
    // The dataset's fields with their labels, in field order.
    static const QList<QPair<QString, QString>> campos = {
        {QStringLiteral("DIF"), QStringLiteral("Dif.")},
        {QStringLiteral("SUCURSAL"), QStringLiteral("Sucursal")},
        {QStringLiteral("T_DOC_DTE"), QStringLiteral("Tipo doc.")},
        {QStringLiteral("FOLIO"), QStringLiteral("Folio")},
        {QStringLiteral("COD_PROVEEDOR"), QStringLiteral("Cód. proveedor")},
        {QStringLiteral("RUT"), QStringLiteral("R. U. T.")},
        {QStringLiteral("RAZON_SOCIAL"), QStringLiteral("Razón social")},
        {QStringLiteral("FECHA_DOCTO"), QStringLiteral("Fecha docto.")},
        {QStringLiteral("MONTO_EXENTO"), QStringLiteral("Monto exento")},
        {QStringLiteral("MONTO_NETO"), QStringLiteral("Monto neto")},
        {QStringLiteral("IVA_RECUPERABLE"), QStringLiteral("IVA recuperable")},
        {QStringLiteral("IVA_USO_COMUN"), QStringLiteral("IVA uso común")},
        {QStringLiteral("IVA_NO_RECUPERABLE"), QStringLiteral("IVA no recuperable")},
        {QStringLiteral("VALOR_OTROS_IMPUESTOS"), QStringLiteral("Valor otros impuestos")},
        {QStringLiteral("MONTO_TOTAL"), QStringLiteral("Monto total")},
        {QStringLiteral("TIPO_COMPRA"), QStringLiteral("Tipo de compra")},
        {QStringLiteral("DETALLE"), QStringLiteral("Detalle")},
        {QStringLiteral("TCOMP"), QStringLiteral("TCOMP")},
        {QStringLiteral("NCOMP"), QStringLiteral("NCOMP")},
    };
    // The grid's own columns come first (the check, the link folio, the plain folio), then one per remaining field
    // in field order; the moves below are made on that whole list, hidden columns included.
    QList<TColumnaResultado> c;
    const bool enlace = EsCompras && !EsConsolidado;
    c.append({QStringLiteral("DIF"), QStringLiteral("Dif."), true, 0, false});
    c.append({QStringLiteral("FOLIO"), QStringLiteral("Folio"), enlace, 0, true});
    c.append({QStringLiteral("FOLIO"), QStringLiteral("Folio"), !enlace, 0, false});
    for (const auto& [campo, titulo] : campos)
        if (campo != QStringLiteral("DIF") && campo != QStringLiteral("FOLIO"))
            c.append({campo, titulo, true, 0, false});
    auto indice = [&](const QString& campo) {
        for (int i = 0; i < c.size(); ++i)
            if (c[i].Campo == campo)
                return i;
        return -1;
    };
    if (!EsCompras) {
        for (const char* oculto : {"IVA_RECUPERABLE", "IVA_NO_RECUPERABLE", "VALOR_OTROS_IMPUESTOS"})
            c[indice(QString::fromLatin1(oculto))].Visible = false;
        c[indice(QStringLiteral("COD_PROVEEDOR"))].Titulo = QStringLiteral("Cód. cliente");
        c[indice(QStringLiteral("IVA_USO_COMUN"))].Titulo = QStringLiteral("Monto IVA");
        c[indice(QStringLiteral("TIPO_COMPRA"))].Titulo = QStringLiteral("Tipo Venta");
    }
    for (const char* oculto : {"TCOMP", "NCOMP"})
        c[indice(QString::fromLatin1(oculto))].Visible = false;
    c.move(indice(QStringLiteral("FOLIO")), 3);
    if (EsConsolidado)
        c.move(indice(QStringLiteral("SUCURSAL")), 1);
    else
        c[indice(QStringLiteral("SUCURSAL"))].Visible = false;
    const int detalle = indice(QStringLiteral("DETALLE"));
    c[detalle].Ancho = 400;
    c.move(detalle, c.size() - 1);
    for (const QString& importe : CamposImporteResultado())
        c[indice(importe)].Ancho = 100;
    return c;
}

QString ProgramaModuloCompras() { return QStringLiteral("Compras.exe"); }

QString LineaComandoModuloCompras(const QString& aDataDir, const QString& aUsuario, const QString& aEmpresa,
                                  const QString& aTComp, const QString& aNComp)
{
    const QString comillas = QStringLiteral("\"");
    return QStringList{comillas + aDataDir + comillas,
                       QStringLiteral("40"),
                       aUsuario,
                       aEmpresa,
                       QStringLiteral("326"),
                       QStringLiteral("\"\""),
                       comillas + QStringLiteral("/T_COMP_INT_C=") + aTComp + comillas,
                       comillas + QStringLiteral("N_COMP_INT_C=") + aNComp + comillas}
        .join(u' ');
}
