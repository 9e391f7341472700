#pragma once
// Dataset helpers shared by the data modules: marking every row of a selection list, copying rows and structure
// between datasets (above all into memory tables), and the array test they use.

#include "platform/dataset/DataSet.h"

#include <QList>
#include <functional>

// A grid view bound to a dataset, as far as marking its rows needs: whether the view filters its rows, and the
// records that pass the view's filter in the view's order. Focusing one of them moves the dataset to it.
class IGridView {
public:
    virtual ~IGridView() = default;
    virtual TDataSet* DataSet() const = 0;
    virtual bool FilterActive() const = 0;
    virtual int FilteredRecordCount() const = 0;
    virtual void FocusFilteredRecord(int index) = 0;
};

// Optional condition of CopiarRegistros, asked once per source row while the source stands on it.
using TCondicionCopia = std::function<bool()>;

// Sets AFieldName to AValor on every row of an open dataset (each row edited and posted by moving on), with the
// controls suspended, and returns to the row it stood on. Nothing on a closed dataset.
void MarcarTodos(const QString& AFieldName, TDataSet* ADataSet, bool AValor);

// The same for the dataset behind a grid view; with the view's filter active, the focused row and then every
// row that passes the view's filter, in the view's order.
void MarcarTodosEnVista(const QString& AFieldName, IGridView& AView, bool AValor);

// True when some element of the one-dimensional array, as text, equals ATexto ignoring case; False for Empty,
// Null or an empty array. A single value counts as an array of one.
bool ExisteEnArray(const Variant& AValores, const QString& ATexto);

// Copies into the destination's current (inserted) record every data field that the source also has, except
// "RecId", and posts it; on any error the destination record is cancelled and the error raised again.
void CopiarRegistro(TDataSet* AOrigen, TDataSet* ADestino);

// Copies every source row, from the first, into new destination records (kept in the source's order). A row
// whose condition answers False is left as an empty new record that the next insert or move discards.
void CopiarRegistros(TDataSet* AOrigen, TDataSet* ADestino, const TCondicionCopia& ACondicion = {});

// Rebuilds the (closed) destination's fields from the source's data fields: all, those named in ACampos (in the
// source's order), or, with AOrdenDelArray, those named in ACampos in the array's order (names the source lacks
// are skipped).
void CopiarEstructura(TDataSet* AOrigen, TDataSet* ADestino, const Variant& ACampos, bool AOrdenDelArray);

// CopiarEstructura; when the destination then has a field, it opens, receives the rows (CopiarRegistros) and
// goes to its first record.
void CopiarDataSetEnMemoria(TDataSet* AOrigen, TDataSet* ADestino, const Variant& ACampos = Variant(),
                            const TCondicionCopia& ACondicion = {}, bool AOrdenDelArray = false);

// Numeric and decimal columns of the SQL datasets given (a data module passes the datasets it owns) arrive as
// floating-point fields from their next open; other datasets are left alone.
void DeshabilitarBCD(const QList<TDataSet*>& ADataSets);

// --- The standard read and update helpers -----------------------------------------------------------------------

#include "platform/dataset/ADODataSet.h"
#include "platform/db/Connection.h"

// Closes AQuery, sets its command text to ASQL and its command time-out to 0 (no limit) and opens it. True when
// at least one row came back; with no rows, AValidarVacio raises "No existe información para consultar.".
// Database errors reach the caller unchanged.
bool AbrirConsulta(TCustomADODataSet* AQuery, const QString& ASQL, bool AValidarVacio);

// Executes ASQL on the connection and reads the rows affected (of the first statement that reports a count, so
// "SET DATEFORMAT dmy; UPDATE ..." gives the UPDATE's); 0 rows raise "Los datos fueron modificados por otro
// usuario.". Database errors reach the caller unchanged.
void EjecutarSQL(db::Connection& AConexion, const QString& ASQL);

// Dataset-close guard: closes the dataset when the scope ends, on every path. A failed close is logged, never
// thrown (it runs while another failure may be on its way out).
class TCerrarAlSalir {
public:
    explicit TCerrarAlSalir(TDataSet* ADataSet) : FDataSet(ADataSet) {}
    explicit TCerrarAlSalir(TDataSet& ADataSet) : FDataSet(&ADataSet) {}
    ~TCerrarAlSalir();
    TCerrarAlSalir(const TCerrarAlSalir&) = delete;
    TCerrarAlSalir& operator=(const TCerrarAlSalir&) = delete;

private:
    TDataSet* FDataSet;
};
