#include "books/ventanas/uListasLookup.h"

#include "controls/UCWDBCombos.h"

namespace {

// Wide enough for a company name or a document type's description.
constexpr int LargoCampo = 100;

}  // namespace

TListaLookup::TListaLookup(const QList<TCampoLista>& aCampos, QObject* aPadre)
    : QObject(aPadre), FCampos(aCampos), FFuente(&FTabla)
{
    for (const TCampoLista& c : FCampos)
        FTabla.AddField<TStringField>(c.Nombre, LargoCampo)->SetDisplayLabel(c.Etiqueta);
    FTabla.Open();
}

TListaLookup::~TListaLookup() { FFuente.SetDataSet(nullptr); }

QString TListaLookup::CamposLista() const
{
    QStringList nombres;
    for (const TCampoLista& c : FCampos)
        nombres << c.Nombre;
    return nombres.join(u';');
}

void TListaLookup::Llenar(TDataSet* aOrigen)
{
    FTabla.Close();
    FTabla.Open();
    if (aOrigen && aOrigen->Active()) {
        QList<TField*> origen;
        for (const TCampoLista& c : FCampos)
            origen << aOrigen->FindField(c.Nombre);
        for (aOrigen->First(); !aOrigen->Eof(); aOrigen->Next()) {
            FTabla.Append();
            for (qsizetype i = 0; i < FCampos.size(); ++i)
                if (origen[i] && !origen[i]->IsNull())
                    FTabla.FieldByName(FCampos[i].Nombre)->SetAsString(origen[i]->AsString().trimmed());
            FTabla.Post();
        }
        aOrigen->First();
    }
    // Rows posted after the order was chosen keep their place until it is set again.
    if (!FTabla.SortedField().isEmpty())
        FTabla.SetSortedField(FTabla.SortedField());
    FTabla.First();
}

void TListaLookup::Agregar(const QStringList& aValores)
{
    if (FCampos.isEmpty() || aValores.isEmpty() || FTabla.Locate(FCampos.first().Nombre, aValores.first()))
        return;
    FTabla.Append();
    for (qsizetype i = 0; i < FCampos.size() && i < aValores.size(); ++i)
        FTabla.FieldByName(FCampos[i].Nombre)->SetAsString(aValores[i]);
    FTabla.Post();
}

TDBLookupComboBoxJw* CrearLookup(QWidget* aPadre, const QString& aNombre, const QList<TCampoLista>& aCampos,
                                 int aAnchoLista, const QString& aCamposLista)
{
    auto* combo = new TDBLookupComboBoxJw(aPadre);
    combo->setObjectName(aNombre);
    combo->SetDropDownWidth(aAnchoLista);
    CambiarLista(combo, aCampos, aCamposLista);
    return combo;
}

void CambiarLista(TDBLookupComboBoxJw* aCombo, const QList<TCampoLista>& aCampos, const QString& aCamposLista)
{
    TListaLookup* anterior = ListaDe(aCombo);
    auto* lista = new TListaLookup(aCampos, aCombo);
    aCombo->SetKeyValue(Variant::Null());
    // The fields first emptied: the new list is checked against the names as they are set.
    aCombo->SetListSource(nullptr);
    aCombo->SetKeyField(aCampos.value(0).Nombre);
    aCombo->SetListField(aCamposLista.isEmpty() ? lista->CamposLista() : aCamposLista);
    aCombo->SetListSource(lista->Fuente());
    delete anterior;
    lista->setObjectName(QStringLiteral("Lista"));
}

TListaLookup* ListaDe(const TDBLookupComboBoxJw* aCombo)
{
    return aCombo ? aCombo->findChild<TListaLookup*>(QStringLiteral("Lista"), Qt::FindDirectChildrenOnly) : nullptr;
}

Variant ClaveLookup(const TDBLookupComboBoxJw* aCombo)
{
    if (!aCombo || aCombo->KeyValue().IsClear())
        return Variant();
    const QString clave = aCombo->KeyValue().ToString().trimmed();
    return clave.isEmpty() ? Variant() : Variant(clave);
}

QString CampoElegido(TDBLookupComboBoxJw* aCombo, const QString& aCampo)
{
    TListaLookup* lista = ListaDe(aCombo);
    const Variant clave = ClaveLookup(aCombo);
    if (!lista || clave.IsEmpty() || !lista->Tabla().Locate(aCombo->KeyField(), clave))
        return QString();
    const TField* f = lista->Tabla().FindField(aCampo);
    return f ? f->AsString() : QString();
}

QList<TCampoLista> CamposTiposComp()
{
    return {{QStringLiteral("t_doc_dte"), QStringLiteral("Documento")},
            {QStringLiteral("desc_dte"), QStringLiteral("Descripción")}};
}

QList<TCampoLista> CamposClientes()
{
    return {{QStringLiteral("cod_client"), QStringLiteral("Cód. cliente")},
            {QStringLiteral("razon_soci"), QStringLiteral("Razón social")},
            {QStringLiteral("cuit"), QStringLiteral("R.U.T.")}};
}

QList<TCampoLista> CamposProveedores()
{
    return {{QStringLiteral("cod_provee"), QStringLiteral("Cód. proveedor")},
            {QStringLiteral("nom_provee"), QStringLiteral("Razón social")},
            {QStringLiteral("n_cuit"), QStringLiteral("R.U.T.")}};
}
