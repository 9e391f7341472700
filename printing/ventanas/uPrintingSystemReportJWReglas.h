#pragma once
// The component printer's rules, without widgets: which component classes it accepts (by exact name), which of
// them our widgets stand for, the title area's height and the subtitles' size, the printer chosen by name and the
// texts of the page footer.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/ResourceStrings.h"

#include <QString>
#include <QStringList>
#include <span>

// The classes the printer accepts, by exact name (a class derived from one of them under another name is refused).
const QStringList& ClasesImprimibles();
bool ClaseImprimible(const QString& aClase);

// The class a widget stands for, by its own class name: the data grids ("TDBGridJw", "TDxDbgridJW") for
// "TdxDBGrid", "QTableView" for "TcxGrid", "QTableWidget" for "TStringGrid", "QTreeView" for "TdxTreeList",
// "QTreeWidget" for "TTreeView", "QTextEdit" for "TcxRichEdit", "QTextBrowser" for "TRichEdit", "QListView" and
// "QListWidget" for "TListBox", "QLabel" for "TImage". Any other name is answered as it is (and is then accepted
// only when it is one of the accepted names itself).
QString ClaseImpresion(const QString& aClaseQt);

// The kind of link the printer builds for an accepted class; lkNinguno for the accepted classes it has no link for
// (charts, spreadsheets, flow charts, master views, check lists, draw grids).
enum TClaseLink { lkNinguno, lkTabla, lkArbol, lkTexto, lkLista, lkImagen };
TClaseLink ClaseLink(const QString& aClase);

// The platform's MulDiv: a × b / c rounded half away from zero (-1 when c is 0).
int MulDiv(int a, int b, int c);

// The title area: n title lines (1 when fewer than 2) in the proposed height H; h = H div n; the area holds the
// title lines and the subtitles plus two lines at 10 points scaled like the title:
// (subtitles + 2) × MulDiv(h, 10, title size) + n × h.
int AltoTitulo(int aAltoPropuesto, int aLineasTitulo, int aSubtitulos, int aTamanoTitulo);
// The subtitles' font size: 10 points scaled like the title, MulDiv(size, 10, title size).
int TamanoSubtitulos(int aTamano, int aTamanoTitulo);
// The subtitles' text as drawn: a line break, each subtitle followed by a line break, and a line break.
QString TextoSubtitulos(const QStringList& aSubtitulos);

// The printer of that name in the list (upper-cased, untrimmed, compared from the first to the last): each match
// replaces the previous one, so the last match wins; -1 when none matches or the name is blank.
int IndiceImpresora(const QStringList& aImpresoras, const QString& aNombre);

// "Página N de M".
QString TextoPagina(int aPagina, int aTotal);
// The footer's date: "dd/mm/yyyy hh:nn".
QString TextoFechaImpresion(TDateTime aMomento);

// The component pack's texts the printer writes, from the store of component texts (platform/rtl): a check cell
// (a cell with a check state and no text) prints "cxSEditCheckBoxChecked" when ticked, "cxSEditCheckBoxUnchecked"
// when clear and "cxSEditCheckBoxGrayed" when undetermined. The undetermined text is empty, in English and in
// Spanish: a Null value is printed as nothing, never as a ticked box.
inline constexpr const char* CapaTextosImpresora = "impresora de componentes";
std::span<const TResourceStringDefault> TextosImpresora();
// Declares the printer's table in the store (once per process; every printer calls it).
void DeclararTextosImpresora();
// The text a check cell prints, as the store has it now.
QString TextoMarca(Qt::CheckState aEstado);
