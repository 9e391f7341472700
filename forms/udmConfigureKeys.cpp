// The shortcut module and its data module.

#include "forms/udmConfigureKeys.h"

#include "data/UControlesKolvy_SQL.h"
#include "data/uControlesKolvy.h"
#include "data/uTransaccion.h"
#include "environment/uInicializacion.h"
#include "forms/uConfigureKeysReglas.h"
#include "forms/uShortcutToTextJW.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/rtl/Exceptions.h"

#include <QAction>
#include <QRegularExpression>

namespace {

db::Parameter P(const Variant& aValor)
{
    db::Parameter p;
    p.Value = aValor;
    return p;
}

// The table's name goes into the statements' text: only a plain name is accepted.
QString NombreTabla(const QString& aNombre)
{
    static const QRegularExpression nombre(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    if (!nombre.match(aNombre).hasMatch())
        throw Exception(QStringLiteral("Nombre de tabla de teclas rápidas inválido: \"%1\".").arg(aNombre));
    return aNombre;
}

// A field's name for the statements' text.
QString NombreCampo(const QString& aNombre)
{
    static const QRegularExpression nombre(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    if (!nombre.match(aNombre).hasMatch())
        throw Exception(QStringLiteral("Nombre de campo inválido: \"%1\".").arg(aNombre));
    return aNombre;
}

QString Texto(db::Recordset& aFilas, const char* aCampo)
{
    return aFilas.FieldByName(QString::fromLatin1(aCampo)).Value().ToString().trimmed();
}

TFilaTeclas LeerFilaActual(db::Recordset& aFilas)
{
    TFilaTeclas f;
    f.Accion = Texto(aFilas, "ACCION");
    f.Form = Texto(aFilas, "FORM");
    f.Orden = aFilas.FieldByName(QStringLiteral("ORDEN")).Value().ToInt();
    f.Teclas = Texto(aFilas, "TECLAS");
    f.TeclasDef = Texto(aFilas, "TECLAS_DEF");
    return f;
}

}  // namespace

// --- TdmConfigureKeys ---------------------------------------------------------------------------------------------

TdmConfigureKeys::TdmConfigureKeys(QString aShortcutTableName, QString aIdxAccionForm, QString aIdxFormAccion)
    : FTabla(NombreTabla(aShortcutTableName)), FIdxAccionForm(std::move(aIdxAccionForm)),
      FIdxFormAccion(std::move(aIdxFormAccion))
{}

TCB4DatabaseJW_SQL& TdmConfigureKeys::Db()
{
    if (Conexion)
        return Conexion();
    return Inicializacion().dbConnection();
}

void TdmConfigureKeys::Conectar()
{
    TCB4DatabaseJW_SQL& db = Db();
    if (!db.Connected())
        db.SetConnected(true);
}

void TdmConfigureKeys::Grabar()
{
    if (!OnScrollActions)
        return;
    Conectar();
    TTransaccion t(Db(), QStringLiteral("TdmConfigureKeys.Grabar"));
    OnScrollActions();
    t.Confirmar();
}

void TdmConfigureKeys::RestaurarTeclas(const QString& aForm)
{
    Conectar();
    TTransaccion t(Db(), QStringLiteral("TdmConfigureKeys.RestaurarTeclas"));
    const QString sql = QStringLiteral("UPDATE %1 SET TECLAS = TECLAS_DEF").arg(FTabla);
    if (aForm.isEmpty()) {
        // Every row of every module that shares the table.
        ManagedLog().Write(ltAudit,
                           QStringLiteral("TdmConfigureKeys.RestaurarTeclas: todas las formas de %1").arg(FTabla));
        Db().Execute(sql);
    } else {
        Db().Execute(sql + QStringLiteral(" WHERE FORM = ?"), {P(aForm)});
    }
    t.Confirmar();
}

void TdmConfigureKeys::ActualizarAccion(const QString& aAccion, const QString& aForm, const QString& aTeclas,
                                        const QString& aTeclasDef)
{
    Conectar();
    TTransaccion t(Db(), QStringLiteral("TdmConfigureKeys.ActualizarAccion"));
    const qint64 n = Db().Execute(QStringLiteral("UPDATE %1 SET TECLAS = ? WHERE ACCION = ? AND FORM = ?").arg(FTabla),
                                  {P(aTeclas), P(aAccion), P(aForm)});
    // A new row keeps the window's own key as its default: the row counts even with its keys deleted, so a deleted
    // key stays deleted, and putting the defaults back gives the window's key again.
    if (n == 0)
        Db().Execute(
            QStringLiteral("INSERT INTO %1 (ACCION, FORM, TECLAS, TECLAS_DEF) VALUES (?, ?, ?, ?)").arg(FTabla),
            {P(aAccion), P(aForm), P(aTeclas), P(aTeclasDef)});
    t.Confirmar();
}

void TdmConfigureKeys::AgregarAccion(const QString& aAccion, const QString& aForm, const QString& aTeclas)
{
    TFilaTeclas f;
    if (LeerFila(aAccion, aForm, f))
        return;
    TTransaccion t(Db(), QStringLiteral("TdmConfigureKeys.AgregarAccion"));
    Db().Execute(QStringLiteral("INSERT INTO %1 (ACCION, FORM, TECLAS) VALUES (?, ?, ?)").arg(FTabla),
                 {P(aAccion), P(aForm), P(aTeclas)});
    t.Confirmar();
}

QList<TFilaTeclas> TdmConfigureKeys::FilasDeForm(const QString& aForm, bool aTodas)
{
    Conectar();
    QList<TFilaTeclas> filas;
    auto rs = Db().OpenRecordset(
        QStringLiteral("SELECT * FROM %1 WHERE FORM = ?%2 ORDER BY ID_%1")
            .arg(FTabla, aTodas ? QString() : QStringLiteral(" AND (TECLAS <> '' OR TECLAS_DEF <> '')")),
        db::CursorType::Static, {P(aForm)});
    for (; !rs->Eof(); rs->MoveNext())
        filas << LeerFilaActual(*rs);
    return filas;
}

bool TdmConfigureKeys::LeerFila(const QString& aAccion, const QString& aForm, TFilaTeclas& aFila)
{
    Conectar();
    auto rs = Db().OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE ACCION = ? AND FORM = ?").arg(FTabla),
                                 db::CursorType::Static, {P(aAccion), P(aForm)});
    if (rs->Eof())
        return false;
    aFila = LeerFilaActual(*rs);
    return true;
}

QString SentenciaAdicionalPagina(const QString& aTabla, const QString& aLookup)
{
    if (aLookup.trimmed().toUpper() != QLatin1String("STA11"))
        return QString();
    return QStringLiteral("SELECT T.ACCION, T.FORM, T.ORDEN, T.TECLAS, T.TECLAS_DEF, A.COD_ARTICU AS CODIGO, "
                          "A.DESCRIPCIO AS DESCRIPCION FROM %1 T RIGHT JOIN STA11 A ON T.ACCION = ? + A.COD_ARTICU "
                          "AND T.FORM = ? ORDER BY A.COD_ARTICU")
        .arg(NombreTabla(aTabla));
}

QString SentenciaAdicionalShortCuts(const QString& aTabla, const QString& aLookup, const QString& aCampoCodigo,
                                    const QString& aCampoDescripcion)
{
    return QStringLiteral("SELECT T.ACCION, T.FORM, T.ORDEN, T.TECLAS, T.TECLAS_DEF, L.%3 AS CODIGO, L.%4 AS "
                          "DESCRIPCION FROM %1 T INNER JOIN %2 L ON T.ACCION = ? + L.%3 WHERE T.FORM = ? AND "
                          "(T.TECLAS <> '' OR T.TECLAS_DEF <> '') ORDER BY T.ACCION")
        .arg(NombreTabla(aTabla), NombreTabla(aLookup), NombreCampo(aCampoCodigo), NombreCampo(aCampoDescripcion));
}

QList<TFilaAdicional> TdmConfigureKeys::FilasAdicionales(const QString& aSentencia, const QString& aForm,
                                                         const QString& aClasificacion)
{
    Conectar();
    QList<TFilaAdicional> filas;
    auto rs = Db().OpenRecordset(aSentencia, db::CursorType::Static, {P(aClasificacion), P(aForm)});
    for (; !rs->Eof(); rs->MoveNext()) {
        TFilaAdicional f;
        f.Accion = Texto(*rs, "ACCION");
        f.Form = Texto(*rs, "FORM");
        // An article without row has no order.
        const Variant orden = rs->FieldByName(QStringLiteral("ORDEN")).Value();
        f.Orden = orden.IsNull() ? 0 : orden.ToInt();
        f.Teclas = Texto(*rs, "TECLAS");
        f.TeclasDef = Texto(*rs, "TECLAS_DEF");
        f.Codigo = Texto(*rs, "CODIGO");
        f.Descripcion = Texto(*rs, "DESCRIPCION");
        filas << f;
    }
    return filas;
}

// --- TConfigureKeys -----------------------------------------------------------------------------------------------

TConfigureKeys::TConfigureKeys(const QString& aShortCutTableName, const QString& aIdxAccionForm,
                               const QString& aIdxFormAccion)
    : FShortCutTableName(aShortCutTableName), FIdxAccionForm(aIdxAccionForm), FIdxFormAccion(aIdxFormAccion)
{}

TConfigureKeys::~TConfigureKeys() = default;

TdmConfigureKeys& TConfigureKeys::Datamodule()
{
    if (!FDatamodule) {
        auto dm = std::make_unique<TdmConfigureKeys>(FShortCutTableName, FIdxAccionForm, FIdxFormAccion);
        dm->Conexion = Conexion;
        FDatamodule = std::move(dm);
    }
    return *FDatamodule;
}

QKeySequence AtajoPropio(QAction& aAccion)
{
    // Taken the first time the table's keys are put on the action, before they are: what the window built it with.
    static const char* const Propiedad = "AtajoPropio";
    const QVariant guardado = aAccion.property(Propiedad);
    if (guardado.isValid())
        return guardado.value<QKeySequence>();
    aAccion.setProperty(Propiedad, QVariant::fromValue(aAccion.shortcut()));
    return aAccion.shortcut();
}

void TConfigureKeys::GetShortCuts(const QList<QList<QAction*>>& aListas, const QString& aIDFormConfigKey)
{
    QList<TAccionAtajo> acciones;
    QList<QAction*> qacciones;
    for (const auto& lista : aListas)
        for (QAction* a : lista) {
            if (!a)
                continue;
            TAccionAtajo d;
            d.Nombre = a->objectName();
            d.Tag = a->property("Tag").toInt();
            if (!a->shortcut().isEmpty())
                d.Atajo = a->shortcut()[0];
            if (const QKeySequence propio = AtajoPropio(*a); !propio.isEmpty())
                d.Propio = propio[0];
            acciones << d;
            qacciones << a;
        }
    QList<TFilaAtajo> filas;
    // Every row of the form: one whose texts are both empty still says its action has no key.
    for (const TFilaTeclas& f : Datamodule().FilasDeForm(aIDFormConfigKey, true))
        filas << TFilaAtajo{f.Accion, f.Teclas, f.TeclasDef};
    AplicarAtajos(acciones, filas);
    for (qsizetype i = 0; i < qacciones.size(); ++i)
        qacciones[i]->setShortcut(acciones[i].Atajo ? QKeySequence(*acciones[i].Atajo) : QKeySequence());
}

const TFilaTeclas* TConfigureKeys::FilaTeclas(const QString& aAccion, const QString& aForm)
{
    if (!FTeclasLeidas || FFormTeclas != aForm) {
        FFilasTeclas = Datamodule().FilasDeForm(aForm);
        FFormTeclas = aForm;
        FTeclasLeidas = true;
    }
    for (const TFilaTeclas& f : FFilasTeclas)
        if (f.Accion == aAccion)
            return &f;
    return nullptr;
}

QString TConfigureKeys::GetTeclas(const QString& aAccion, const QString& aForm)
{
    const TFilaTeclas* f = FilaTeclas(aAccion, aForm);
    return f ? f->Teclas : QString();
}

int TConfigureKeys::GetOrden(const QString& aAccion, const QString& aForm)
{
    const TFilaTeclas* f = FilaTeclas(aAccion, aForm);
    return f ? f->Orden : 0;
}

void TConfigureKeys::RestaurarTeclas(const QString& aForm)
{
    Datamodule().RestaurarTeclas(aForm);
    InicializarFormTeclas();
}

TConfigureKeys* TConfigureKeys::DelEntorno()
{
    if (!HayInicializacion() || !Inicializacion().ConfigureKeys)
        return nullptr;
    return dynamic_cast<TConfigureKeys*>(Inicializacion().ConfigureKeys.get());
}

void InstalarFabricaConfigureKeys()
{
    SetFabricaConfigureKeys([](const QString& aTabla, const QString& aIdxAccionForm, const QString& aIdxFormAccion) {
        return std::unique_ptr<IConfigureKeys>(new TConfigureKeys(aTabla, aIdxAccionForm, aIdxFormAccion));
    });
}

// --- Article pages --------------------------------------------------------------------------------------------

QList<TFilaAdicional> TConfigureKeys::GetAdicionalQuery(const QString& aForm, const QString& aLookup,
                                                        const QString& aClasificacion)
{
    const QString sentencia = SentenciaAdicionalPagina(FShortCutTableName, aLookup);
    if (sentencia.isEmpty())
        return {};
    return Datamodule().FilasAdicionales(sentencia, aForm, aClasificacion);
}

QAction* TConfigureKeys::CrearAccion(QObject* aDueno, const QString& aAccion, const QString& aTeclas,
                                     const QString& aHint, const std::function<void(QAction*)>& aOnExecute,
                                     const std::function<void(QAction*)>& aOnUpdate)
{
    std::unique_ptr<QAction> a(new QAction(aHint, aDueno));
    a->setObjectName(aAccion);
    a->setStatusTip(aHint);
    a->setToolTip(aHint);
    if (const auto atajo = TextToShortCut(aTeclas))
        a->setShortcut(QKeySequence(*atajo));
    QAction* accion = a.get();
    if (aOnExecute)
        QObject::connect(accion, &QAction::triggered, accion, [accion, aOnExecute] { aOnExecute(accion); });
    if (aOnUpdate)
        QObject::connect(accion, &QAction::changed, accion, [accion, aOnUpdate] { aOnUpdate(accion); });
    return a.release();
}

void TConfigureKeys::GetAdicionalShortCuts(QList<QAction*>& aAcciones, QObject* aDueno, const QString& aForm,
                                           const QString& aLookup, const QString& aClasificacion,
                                           const QString& aCampoCodigo, const QString& aCampoDescripcion,
                                           const std::function<void(QAction*)>& aOnExecute,
                                           const std::function<void(QAction*)>& aOnUpdate)
{
    // The rows first: a failing query leaves the page's actions as they were.
    const QList<TFilaAdicional> filas = Datamodule().FilasAdicionales(
        SentenciaAdicionalShortCuts(FShortCutTableName, aLookup, aCampoCodigo, aCampoDescripcion), aForm,
        aClasificacion);
    qDeleteAll(aAcciones);
    aAcciones.clear();
    for (const TFilaAdicional& f : filas) {
        try {
            aAcciones << CrearAccion(aDueno, f.Accion, f.Teclas, f.Descripcion, aOnExecute, aOnUpdate);
        } catch (const std::exception& e) {
            ManagedLog().Write(
                ltError,
                QStringLiteral("TConfigureKeys.CrearAccion %1: %2").arg(f.Accion, QString::fromUtf8(e.what())));
        }
    }
}

QString TConfigureKeys::GetAdicionalShortCut(const QString& aForm, const QString& aClasificacion,
                                             const QString& aCodigo)
{
    if (!FAdicionalLeido || FFormAdicional != aForm || FClasifAdicional != aClasificacion) {
        FTeclasAdicionales.clear();
        for (const TFilaTeclas& f : Datamodule().FilasDeForm(aForm))
            if (f.Accion.startsWith(aClasificacion))
                FTeclasAdicionales.insert(f.Accion, f.Teclas);
        FFormAdicional = aForm;
        FClasifAdicional = aClasificacion;
        FAdicionalLeido = true;
    }
    return FTeclasAdicionales.value(aClasificacion + aCodigo);
}
