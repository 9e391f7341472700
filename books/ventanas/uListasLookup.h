#pragma once
// The book windows' lookups: the library's lookup combos over a list of their own. Each combo lists a memory
// table that copies the rows of the data module's dataset (document types, customers, suppliers), so the base
// form's set-up applies to it: a double click empties the choice, and where the list has several fields the
// combo's popup offers the orders, the chosen one remembered per user. The combo owns its list.

#include "data/uControlesKolvy.h"
#include "platform/dataset/DataSet.h"

#include <QList>
#include <QObject>
#include <QString>

class QWidget;
class TDBLookupComboBoxJw;

// A field of a list: its name (as the data module's dataset names it) and its caption in the order popup.
struct TCampoLista {
    QString Nombre;
    QString Etiqueta;
};

// The list of one combo: a memory table of text fields, open from its creation (empty until filled).
class TListaLookup : public QObject {
    Q_OBJECT
public:
    TListaLookup(const QList<TCampoLista>& aCampos, QObject* aPadre);
    ~TListaLookup() override;

    TCustomMemDataJw& Tabla() { return FTabla; }
    TDataSource* Fuente() { return &FFuente; }
    // The field names joined by ";" (the combo's list fields).
    QString CamposLista() const;
    // Replaces the rows with the source's, each value as text without surrounding blanks (a field the source
    // lacks stays empty); the order the user chose stays. Nothing but emptying for no source.
    void Llenar(TDataSet* aOrigen);
    // Appends a row with these values in field order, unless a row already has the key (the first field).
    void Agregar(const QStringList& aValores);

private:
    QList<TCampoLista> FCampos;
    TCustomMemDataJw FTabla;
    TDataSource FFuente;
};

// A library lookup combo named aNombre over a new list of these fields: the first is the key; the fields named in
// aCamposLista ("a;b"; all for none) are listed and the first of them searched; the open list is aAnchoLista
// pixels wide (the combo's width for 0).
TDBLookupComboBoxJw* CrearLookup(QWidget* aPadre, const QString& aNombre, const QList<TCampoLista>& aCampos,
                                 int aAnchoLista = 0, const QString& aCamposLista = QString());

// Gives the combo a new, empty list of other fields (a window that lists something else than its base window),
// the key and the list fields as CrearLookup sets them. Before the window first shows, so the order popup is
// built on the new fields.
void CambiarLista(TDBLookupComboBoxJw* aCombo, const QList<TCampoLista>& aCampos,
                  const QString& aCamposLista = QString());

// The combo's list (the one CrearLookup gave it).
TListaLookup* ListaDe(const TDBLookupComboBoxJw* aCombo);

// The chosen key as text without surrounding blanks, or an empty value when nothing is chosen.
Variant ClaveLookup(const TDBLookupComboBoxJw* aCombo);

// A field of the chosen row (empty when nothing is chosen or the key is not listed).
QString CampoElegido(TDBLookupComboBoxJw* aCombo, const QString& aCampo);

// The fields of the book windows' lists.
QList<TCampoLista> CamposTiposComp();
QList<TCampoLista> CamposClientes();
QList<TCampoLista> CamposProveedores();
