#pragma once
// The rules of the two reconciliation windows, without widgets: what the file-selection window says and checks
// before a run (captions and texts by mode, the action's enabling, the period, repeated and missing files), and
// what the result window shows (the display recordset of the result rows, the column table of each mode, the
// counters, the folio's colour, the help topics and the command line of the suite's purchases-module program).

#include "registry/Qx.DTE.Classes.ComprobanteChileResultadoComparacionList.h"

#include "platform/db/Recordset.h"
#include "platform/rtl/DateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// --- File selection ---------------------------------------------------------------------------------------------

// The captions and texts of the selection window in a mode.
struct TTextosSeleccionConciliacion {
    QString Caption;      // the window's caption
    QString Accion;       // the caption of "Conciliar documentos ..." (the action and its button)
    QString Informacion;  // the information panel's text
    QString Instruccion;  // the bold instruction above the files
    QString Espera;       // the busy window's text while the run goes
};
TTextosSeleccionConciliacion TextosSeleccionConciliacion(bool EsCompras, bool EsConsolidado);

// The action is enabled when at least one file edit holds text and every edit holding text names a file whose
// extension, upper-cased, is ".CSV".
bool ConciliarDocumentosHabilitado(const QStringList& aArchivos);

// The checks of a run before anything is read, each answering its message ("" when it passes):
// the period (empty, or a month before August 2017);
QString ErrorPeriodoConciliacion(bool aVacio, TDateTime aPeriodo);
// two edits holding the same non-empty text (compared exactly: names differing in case are different files);
QString ErrorNombresRepetidos(const QStringList& aArchivos);
// the first non-empty name, in the order given, whose file does not exist.
QString ErrorArchivoInexistente(const QStringList& aArchivos, const std::function<bool(const QString&)>& aExiste);

// The sales row, centred in its group: the label's top (half the group's height minus half the label's, rounded),
// the edit at the same top and the button two pixels above.
struct TFilaCentrada {
    int TopEtiqueta = 0;
    int TopEdit = 0;
    int TopBoton = 0;
};
TFilaCentrada FilaVentasCentrada(int aAltoGrupo, int aAltoEtiqueta);

// --- Help -------------------------------------------------------------------------------------------------------

// The suite's help files of the registry windows (files of the installation's system folder).
enum class TArchivoAyudaRegistro { CasaCentral, ModuloCompras, ComprasSecundario, ModuloVentas };
QString NombreArchivoAyuda(TArchivoAyudaRegistro aArchivo);

struct TTemaAyudaRegistro {
    TArchivoAyudaRegistro Archivo;
    int Tema = 0;
    friend bool operator==(const TTemaAyudaRegistro&, const TTemaAyudaRegistro&) = default;
};
// The selection window's help (TieneCompras: the installed modules include the purchases letter "P").
TTemaAyudaRegistro AyudaSeleccionConciliacion(bool EsCompras, bool EsConsolidado, bool TieneCompras);
// The result window's help and the topic of its link "Haga clic aquí para conocer cómo solucionarlas".
TTemaAyudaRegistro AyudaResultadoConciliacion(bool EsCompras, bool TieneCompras);
TTemaAyudaRegistro AyudaSolucionDiferencias(bool EsCompras, bool EsConsolidado, bool TieneCompras);
// The help of the registry window, its detail windows and the complement file generator, by the registry they
// belong to: head office 11004 (purchases) or 11003 (sales); purchases 12907; sales 1004301.
TTemaAyudaRegistro AyudaRegistro(bool EsCompras, bool EsCentral, bool TieneCompras);

// --- Result window ----------------------------------------------------------------------------------------------

// The display format of the seven amounts and of their sums.
QString FormatoImporteResultado();

// The recordset of one display: the Part's columns in their order, updatable, opened empty. Text columns carry no
// size: a folio, RUT, name or detail longer than the Part's sizes is shown whole instead of failing.
std::shared_ptr<db::Recordset> CrearRecordsetResultados();
// One row per result row in list order: every row with aTodos, otherwise only the rows with differences. The branch
// is written in consolidated mode only.
void LlenarRecordsetResultados(db::Recordset& aRs, const TComprobanteChileResultadoComparacionList& aLista, bool aTodos,
                               bool aEsConsolidado);

// The cell DETALLE: each difference line followed by CR LF.
QString DetalleResultado(const QStringList& aLineas);
// A row that exists only in the registry file: its lines are the single line "Documento inexistente en Vandrel.".
bool SoloEnRegistro(const QStringList& aLineas);
// The same on a DETALLE text.
bool SoloEnRegistroDetalle(const QString& aDetalle);

// The rows with differences over the whole list.
int CantidadConDiferencias(const TComprobanteChileResultadoComparacionList& aLista);
QString TextoDocumentosProcesados(int aCantidad);
QString TextoDocumentosConDiferencias(int aCantidad);

// One column of the result grid.
struct TColumnaResultado {
    QString Campo;
    QString Titulo;
    bool Visible = true;
    int Ancho = 0;        // pixels; 0: fitted to its content
    bool Enlace = false;  // the folio opens the document with a single click
    friend bool operator==(const TColumnaResultado&, const TColumnaResultado&) = default;
};
// The grid's columns in their order for a mode: the check and the folio columns first, then the dataset's fields;
// the folio at position 3, the branch at position 1 in consolidated mode (hidden otherwise), DETALLE 400 pixels and
// last, the amounts 100 pixels, TCOMP and NCOMP hidden; in sales mode three columns hidden and three relabelled.
// The folio is a link only in purchase mode outside consolidated mode.
QList<TColumnaResultado> ColumnasResultado(bool EsCompras, bool EsConsolidado);
// The seven amounts that carry sums.
const QStringList& CamposImporteResultado();

// The suite's purchases-module program for one document: its file name in the system folder and its command line
// (the data folder as the logon service gives it, untrimmed, between double quotes; "40"; the user; the company
// id; "326"; an empty argument; "/T_COMP_INT_C=<TCOMP>" and "N_COMP_INT_C=<NCOMP>" each between double quotes).
QString ProgramaModuloCompras();
QString LineaComandoModuloCompras(const QString& aDataDir, const QString& aUsuario, const QString& aEmpresa,
                                  const QString& aTComp, const QString& aNComp);
