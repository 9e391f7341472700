#include "data/uDataSetUtils.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/dataset/MemData.h"

namespace {

// Suspends a dataset's controls for a scope.
struct ControlsOff {
    TDataSet* ds;
    explicit ControlsOff(TDataSet* d) : ds(d) { ds->DisableControls(); }
    ~ControlsOff() { ds->EnableControls(); }
};

void GoBack(TDataSet* ds, TBookmark b)
{
    if (ds->BookmarkValid(b))
        ds->GotoBookmark(b);
    ds->FreeBookmark(b);
}

void MarkCurrent(TDataSet* ds, const QString& field, bool value)
{
    ds->Edit();
    ds->FieldByName(field)->SetAsBoolean(value);
}

bool IsRecId(const QString& name)
{
    return name.compare(QString::fromLatin1(TMemData::RecIdFieldName), Qt::CaseInsensitive) == 0;
}

QList<Variant> AsList(const Variant& v)
{
    if (v.IsClear())
        return {};
    if (v.IsArray())
        return v.ToArray();
    return {v};
}

void CopyField(const TField& from, TDataSet* to)
{
    const TFieldType t = from.DataType();
    const bool sized = IsStringType(t) || t == ftBytes || t == ftVarBytes || t == ftBlob || t == ftMemo ||
                       t == ftWideMemo || t == ftGraphic;
    const TFieldDef& def = to->FieldDefs().Add(from.FieldName(), t, sized ? from.Size() : 0, from.Required());
    TField* f = to->AddField(def.CreateFieldObject());
    f->SetVisible(from.Visible());
    f->SetDisplayLabel(from.DisplayLabel());
    f->SetDisplayWidth(from.DisplayWidth());
    if (auto* n = dynamic_cast<const TNumericField*>(&from))
        if (auto* m = dynamic_cast<TNumericField*>(f))
            m->SetDisplayFormat(n->DisplayFormat());
    if (IsStringType(t))
        f->SetEditMask(from.EditMask());
    if (auto* d = dynamic_cast<const TDateTimeField*>(&from)) {
        if (auto* e = dynamic_cast<TDateTimeField*>(f))
            e->SetDisplayFormat(d->DisplayFormat());
        f->SetEditMask(from.EditMask());
    }
}

}  // namespace

void MarcarTodos(const QString& AFieldName, TDataSet* ADataSet, bool AValor)
{
    if (!ADataSet || !ADataSet->Active())
        return;
    ControlsOff off(ADataSet);
    const TBookmark b = ADataSet->GetBookmark();
    ADataSet->First();
    while (!ADataSet->Eof()) {
        MarkCurrent(ADataSet, AFieldName, AValor);
        ADataSet->Next();
    }
    GoBack(ADataSet, b);
}

void MarcarTodosEnVista(const QString& AFieldName, IGridView& AView, bool AValor)
{
    TDataSet* ds = AView.DataSet();
    if (!ds || !ds->Active())
        return;
    ControlsOff off(ds);
    const TBookmark b = ds->GetBookmark();
    if (AView.FilterActive()) {
        if (!ds->IsEmpty()) {
            MarkCurrent(ds, AFieldName, AValor);
            ds->Post();
        }
        ds->First();
        const int n = AView.FilteredRecordCount();
        for (int i = 0; i < n; ++i) {
            AView.FocusFilteredRecord(i);
            MarkCurrent(ds, AFieldName, AValor);
            ds->Post();
        }
    } else {
        ds->First();
        while (!ds->Eof()) {
            MarkCurrent(ds, AFieldName, AValor);
            ds->Next();
        }
    }
    GoBack(ds, b);
}

bool ExisteEnArray(const Variant& AValores, const QString& ATexto)
{
    for (const Variant& v : AsList(AValores))
        if (v.ToString().compare(ATexto, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void CopiarRegistro(TDataSet* AOrigen, TDataSet* ADestino)
{
    try {
        for (int i = 0; i < ADestino->FieldCount(); ++i) {
            TField* to = ADestino->Fields(i);
            if (to->FieldKind() != fkData || IsRecId(to->FieldName()))
                continue;
            if (const TField* from = AOrigen->FindField(to->FieldName()))
                to->SetAsVariant(from->AsVariant());
        }
        ADestino->Post();
    } catch (...) {
        // Any failure, whatever its type: undo what this step began, then let it go on.
        ADestino->Cancel();
        throw;
    }
}

void CopiarRegistros(TDataSet* AOrigen, TDataSet* ADestino, const TCondicionCopia& ACondicion)
{
    AOrigen->First();
    while (!AOrigen->Eof()) {
        try {
            ADestino->Append();
            if (!ACondicion || ACondicion())
                CopiarRegistro(AOrigen, ADestino);
        } catch (...) {
            // Any failure, whatever its type: undo what this step began, then let it go on.
            ADestino->Cancel();
            throw;
        }
        AOrigen->Next();
    }
}

void CopiarEstructura(TDataSet* AOrigen, TDataSet* ADestino, const Variant& ACampos, bool AOrdenDelArray)
{
    if (!ADestino)
        return;
    if (ADestino->Active())
        ADestino->Close();
    ADestino->FieldDefs().Clear();
    ADestino->FieldDefs().BeginUpdate();
    struct EndUpdate {
        TFieldDefs& defs;
        ~EndUpdate() { defs.EndUpdate(); }
    } end{ADestino->FieldDefs()};

    const QList<Variant> campos = AsList(ACampos);
    if (AOrdenDelArray && !campos.isEmpty()) {
        for (const Variant& name : campos) {
            const TField* f = AOrigen->FindField(name.ToString());
            if (f && f->FieldKind() == fkData)
                CopyField(*f, ADestino);
        }
        return;
    }
    for (int i = 0; i < AOrigen->FieldCount(); ++i) {
        const TField* f = AOrigen->Fields(i);
        if (f->FieldKind() == fkData && (campos.isEmpty() || ExisteEnArray(ACampos, f->FieldName())))
            CopyField(*f, ADestino);
    }
}

void CopiarDataSetEnMemoria(TDataSet* AOrigen, TDataSet* ADestino, const Variant& ACampos,
                            const TCondicionCopia& ACondicion, bool AOrdenDelArray)
{
    CopiarEstructura(AOrigen, ADestino, ACampos, AOrdenDelArray);
    if (!ADestino || ADestino->FieldCount() == 0)
        return;
    ADestino->Open();
    CopiarRegistros(AOrigen, ADestino, ACondicion);
    ADestino->First();
}

void DeshabilitarBCD(const QList<TDataSet*>& ADataSets)
{
    for (TDataSet* ds : ADataSets)
        if (auto* ado = dynamic_cast<TCustomADODataSet*>(ds))
            ado->SetEnableBCD(false);
}

// --- The standard read and update helpers -----------------------------------------------------------------------

bool AbrirConsulta(TCustomADODataSet* AQuery, const QString& ASQL, bool AValidarVacio)
{
    AQuery->Close();
    AQuery->SetCommandText(ASQL);
    AQuery->SetCommandTimeout(0);
    AQuery->Open();
    const bool result = !(AQuery->Bof() && AQuery->Eof());
    if (!result && AValidarVacio)
        throw Exception(QStringLiteral("No existe información para consultar."));
    return result;
}

void EjecutarSQL(db::Connection& AConexion, const QString& ASQL)
{
    if (AConexion.Execute(ASQL) == 0)
        throw Exception(QStringLiteral("Los datos fueron modificados por otro usuario."));
}

TCerrarAlSalir::~TCerrarAlSalir()
{
    if (!FDataSet)
        return;
    try {
        FDataSet->Close();
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("No se pudo cerrar el conjunto de datos"), e);
    } catch (const std::exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("No se pudo cerrar el conjunto de datos: ") +
                                        QString::fromLocal8Bit(e.what()));
    }
}
