/*
 * Prints, previews or exports one component by laying its contents out in points and replaying
 * them on different devices. CrearContenido wraps the component as a stack of items, Maquetar cuts
 * the stack into pages, and Dibujar paints one page on the painter it is given: a QPicture for the
 * preview, a QPdfWriter for files and print jobs. PrepararLink has to run before Maquetar, which
 * uses the last link unchecked. Tables are read from the live model while painting, so the model
 * must stay unchanged from the layout to the last page. TextoComponente is a separate path that
 * gives plain text.
 */
#include "printing/ventanas/uPrintingSystemReportJW.h"

#include "printing/ventanas/UCWPrntDestPrvJw.h"
#include "printing/ventanas/uAlmacenPaginas.h"

#include "controls/UCWDBGridJw.h"
#include "controls/UCWDialogs.h"
#include "controls/core/GroupedTableModel.h"
#include "platform/print/Printers.h"
#include "platform/rtl/Exceptions.h"
#include "printing/uPrinter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeView>
#include <QAbstractTextDocumentLayout>

#include <cmath>
#include <functional>

namespace {

// The grid's own footer (its summaries over every record), when the view shows a grouped grid that has one: printed
// and exported after the last row, as the grid shows it under its rows.
const GroupedTableModel* ModeloConPie(const QAbstractItemModel* aModelo)
{
    // The cast gives null for a null model or one of another type, so callers need no check of
    // their own.
    const auto* g = dynamic_cast<const GroupedTableModel*>(aModelo);
    return g && g->HayResumenesPie() ? g : nullptr;
}

TVistaPreviaComponente& VistaInstalada()
{
    // An empty function means that no view is installed; MostrarVistaPreviaComponente then opens
    // its own window.
    static TVistaPreviaComponente vista;
    return vista;
}

// Fonts are sized in points: every page is drawn with one unit per point.
QFont Fuente(const QString& aFamilia, int aPuntos, bool aNegrita = false, bool aCursiva = false)
{
    QFont f(aFamilia);
    // QFont refuses a pixel size of 0 or less, hence the floor of 1.
    f.setPixelSize(qMax(1, aPuntos));
    f.setBold(aNegrita);
    f.setItalic(aCursiva);
    return f;
}

double Alto(const QFont& aFuente) { return std::ceil(QFontMetricsF(aFuente).lineSpacing()); }

constexpr double Margen = 36;  // half an inch
// A pixel at 96 dots per inch is 72 / 96 of a point.
constexpr double PuntosPorPixel = 0.75;
constexpr int TamanoFuenteTitulo = 20;

// ---- The contents a link lays out: items stacked from the top, cut into pages between items ----------------------

class TContenido {
public:
    virtual ~TContenido() = default;
    // Lays the contents out for a width (points).
    virtual void Preparar(double aAncho) = 0;
    // The width the contents take (points).
    virtual double Ancho() const = 0;
    // Items are numbered from 0 to Cantidad() - 1. Desde and Hasta have to grow with the index,
    // since Maquetar measures a page as Hasta of its last item minus Desde of its first.
    virtual int Cantidad() const = 0;
    // The item's top and bottom within the contents.
    virtual double Desde(int i) const = 0;
    virtual double Hasta(int i) const = 0;
    // A header repeated on every page (column titles).
    virtual double AltoEncabezado() const { return 0; }
    // Draws the header and the items [aDesde, aHasta) from the origin down.
    virtual void Pintar(QPainter& aPintor, int aDesde, int aHasta) = 0;
};

// Tables, trees and lists: one line per row, the visible columns side by side.
class TContenidoFilas : public TContenido {
public:
    TContenidoFilas(QAbstractItemView& aVista, bool aArbol, bool aEncabezado)
        : FModelo(aVista.model()), FArbol(aArbol), FFuente(aVista.font())
    {
        // pointSizeF is -1 for a font set in pixels; such a view is printed at 9 points. Sizes
        // under 6 are raised to 6.
        FFuente.setPixelSize(qMax(6, qRound(aVista.font().pointSizeF() > 0 ? aVista.font().pointSizeF() : 9)));
        FFuenteEncabezado = FFuente;
        FFuenteEncabezado.setBold(true);
        if (!FModelo)
            return;
        QHeaderView* encabezado = nullptr;
        if (auto tabla = qobject_cast<QTableView*>(&aVista))
            encabezado = tabla->horizontalHeader();
        else if (auto arbol = qobject_cast<QTreeView*>(&aVista))
            encabezado = arbol->header();
        // A list has one column and no header to take a width from; Preparar replaces the 0 with
        // the full width of the page body.
        if (auto lista = qobject_cast<QListView*>(&aVista)) {
            FColumnas.push_back({lista->modelColumn(), 0});
        } else {
            // Columns go in the order the user sees, not the model's: visual positions are mapped
            // to logical ones and hidden sections dropped. A section of 80 pixels becomes 60
            // points, and none is narrower than 12.
            const int n = FModelo->columnCount(aVista.rootIndex());
            for (int visual = 0; visual < n; ++visual) {
                const int logica = encabezado ? encabezado->logicalIndex(visual) : visual;
                if (logica < 0 || (encabezado && encabezado->isSectionHidden(logica)))
                    continue;
                const int px = encabezado ? encabezado->sectionSize(logica) : 100;
                FColumnas.push_back({logica, qMax(12.0, px * PuntosPorPixel)});
            }
        }
        FConEncabezado = aEncabezado && !FColumnas.empty();
        Recorrer(aVista.rootIndex(), 0);
        // The footer is one more item with row -1, so it is counted and paged like the others;
        // Pintar knows it by that -1.
        FPie = FArbol ? nullptr : ModeloConPie(FModelo);
        if (FPie)
            FFilas.push_back({QModelIndex(), -1, 0});
    }

    void Preparar(double aAncho) override
    {
        FAltoFila = Alto(FFuente) + 4;
        FAltoEncabezado = FConEncabezado ? Alto(FFuenteEncabezado) + 4 : 0;
        // Only a list's placeholder has a width of 0, as the other columns are at least 12 wide.
        if (FColumnas.size() == 1 && FColumnas[0].Ancho == 0)
            FColumnas[0].Ancho = aAncho;
        FAncho = 0;
        for (const auto& c : FColumnas)
            FAncho += c.Ancho;
        // The font's widest character, used as a cheap estimate of a text's width so that short
        // texts skip the real measuring.
        FAnchoCaracter = QFontMetricsF(FFuente).maxWidth();
    }
    double Ancho() const override { return FAncho; }
    int Cantidad() const override { return int(FFilas.size()); }
    double Desde(int i) const override { return i * FAltoFila; }
    double Hasta(int i) const override { return (i + 1) * FAltoFila; }
    double AltoEncabezado() const override { return FAltoEncabezado; }

    void Pintar(QPainter& p, int aDesde, int aHasta) override
    {
        const QPen lapiz(QColor(0x80, 0x80, 0x80), 0.5);
        double y = 0;
        if (FConEncabezado) {
            p.fillRect(QRectF(0, 0, FAncho, FAltoEncabezado), QColor(0xE0, 0xE0, 0xE0));
            p.setFont(FFuenteEncabezado);
            p.setPen(Qt::black);
            double x = 0;
            // Two points stay free on both sides of a cell, hence x + 2 and the width less 4 here
            // and in the rows.
            for (const auto& c : FColumnas) {
                const QString t = FModelo->headerData(c.Logica, Qt::Horizontal, Qt::DisplayRole).toString();
                p.drawText(QRectF(x + 2, 0, c.Ancho - 4, FAltoEncabezado), Qt::AlignVCenter | Qt::AlignLeft,
                           Ajustar(QFontMetricsF(FFuenteEncabezado), t, c.Ancho - 4));
                x += c.Ancho;
            }
            y = FAltoEncabezado;
        }
        p.setFont(FFuente);
        p.setPen(Qt::black);
        const QFontMetricsF fm(FFuente);
        for (int i = aDesde; i < aHasta; ++i, y += FAltoFila) {
            const TFila& fila = FFilas[size_t(i)];
            double x = 0;
            // The footer has no model index, so it has to be caught before the cell lookup below.
            // The continue still advances y, which the loop header does.
            if (fila.Fila < 0) {
                // The grid's footer row.
                p.setFont(FFuenteEncabezado);
                const QFontMetricsF fmPie(FFuenteEncabezado);
                for (const auto& c : FColumnas) {
                    const QString t = FPie->TextoPie(c.Logica);
                    if (!t.isEmpty())
                        Escribir(p, fmPie, QRectF(x + 2, y, c.Ancho - 4, FAltoFila), Qt::AlignRight, t);
                    x += c.Ancho;
                }
                p.setFont(FFuente);
                continue;
            }
            for (size_t k = 0; k < FColumnas.size(); ++k) {
                const auto& c = FColumnas[k];
                const QModelIndex celda = FModelo->index(fila.Fila, c.Logica, fila.Padre);
                // In a tree the first visible column is indented 10 points a level: level 3 starts
                // 30 points in and loses as much width.
                const double sangria = (k == 0 && FArbol) ? 10.0 * fila.Nivel : 0;
                QString t = FModelo->data(celda, Qt::DisplayRole).toString();
                // A cell without text may still hold a check box; its state is then written as
                // text.
                if (t.isEmpty()) {
                    const QVariant marca = FModelo->data(celda, Qt::CheckStateRole);
                    if (marca.isValid())
                        t = TextoMarca(Qt::CheckState(marca.toInt()));
                }
                if (!t.isEmpty()) {
                    // The model may give vertical flags too; only the horizontal part is kept, as
                    // Escribir adds the vertical centring.
                    const QVariant alineacion = FModelo->data(celda, Qt::TextAlignmentRole);
                    const Qt::Alignment h = alineacion.isValid()
                                                ? Qt::Alignment(alineacion.toInt()) & Qt::AlignHorizontal_Mask
                                                : Qt::Alignment(Qt::AlignLeft);
                    const double ancho = c.Ancho - 4 - sangria;
                    Escribir(p, fm, QRectF(x + 2 + sangria, y, ancho, FAltoFila), h, t);
                }
                x += c.Ancho;
            }
        }
        // The grid's lines, in one stroke per direction.
        p.setPen(lapiz);
        const double alto = y;
        QVector<QLineF> lineas;
        lineas.reserve(aHasta - aDesde + int(FColumnas.size()) + 4);
        // The first step is the header's height, the later ones a row's: with 16 and 15 the lines
        // fall at 0, 16, 31 and 46. Without a header the first step is a row too. The 0.01 absorbs
        // rounding in the sums, which could otherwise drop the bottom line.
        for (double yy = 0; yy <= alto + 0.01; yy += (yy < FAltoEncabezado ? FAltoEncabezado : FAltoFila))
            lineas << QLineF(0, yy, FAncho, yy);
        double x = 0;
        lineas << QLineF(0, 0, 0, alto);
        for (const auto& c : FColumnas) {
            x += c.Ancho;
            lineas << QLineF(x, 0, x, alto);
        }
        p.drawLines(lineas);
    }

private:
    // Logica is the model's column number; the width is in points, before the page scale.
    struct TColumna {
        int Logica;
        double Ancho;
    };
    // Padre is a plain QModelIndex, not a persistent one, so it holds only while the model is
    // neither reset nor reordered.
    struct TFila {
        QModelIndex Padre;
        int Fila;
        int Nivel;
    };

    // A cell's text: a right-aligned one (an amount, a total) wider than its cell is written whole, narrowed to fit,
    // never cut; any other is cut with an ellipsis.
    void Escribir(QPainter& p, const QFontMetricsF& fm, const QRectF& aCelda, Qt::Alignment aAlineacion,
                  const QString& t) const
    {
        // 0 stands for a text short enough to go unmeasured; it passes the width test below.
        const double ancho = t.size() * FAnchoCaracter <= aCelda.width() ? 0 : fm.horizontalAdvance(t);
        if (!(aAlineacion & Qt::AlignRight) || ancho <= aCelda.width()) {
            p.drawText(aCelda, aAlineacion | Qt::AlignVCenter, Ajustar(fm, t, aCelda.width()));
            return;
        }
        p.save();
        // The origin moves to the cell's right edge before the x axis shrinks, so the text ends
        // exactly there: 120 points of text in a cell of 90 are drawn at a scale of 0.75, from
        // -120 to 0. The y axis is untouched, so the row's position still holds.
        p.translate(aCelda.right(), 0);
        p.scale(aCelda.width() / ancho, 1);
        p.drawText(QRectF(-ancho, aCelda.top(), ancho, aCelda.height()), Qt::AlignRight | Qt::AlignVCenter, t);
        p.restore();
    }

    QString Ajustar(const QFontMetricsF& fm, const QString& t, double aAncho) const
    {
        // Only a text that may not fit is measured.
        if (t.size() * FAnchoCaracter <= aAncho)
            return t;
        return fm.elidedText(t, Qt::ElideRight, aAncho);
    }

    // Adds each parent before its children, which is the printed order. A tree's closed branches
    // are included, since the view's expanded state is not asked; a table or list stops at the top
    // level.
    void Recorrer(const QModelIndex& aPadre, int aNivel)
    {
        const int filas = FModelo->rowCount(aPadre);
        for (int r = 0; r < filas; ++r) {
            FFilas.push_back({aPadre, r, aNivel});
            if (FArbol) {
                const QModelIndex hijo = FModelo->index(r, 0, aPadre);
                if (FModelo->hasChildren(hijo))
                    Recorrer(hijo, aNivel + 1);
            }
        }
    }

    QAbstractItemModel* FModelo;
    const GroupedTableModel* FPie = nullptr;
    bool FArbol;
    bool FConEncabezado = false;
    QFont FFuente, FFuenteEncabezado;
    std::vector<TColumna> FColumnas;
    std::vector<TFila> FFilas;
    double FAltoFila = 0, FAltoEncabezado = 0, FAncho = 0, FAnchoCaracter = 0;
};

// A rich-text document, cut between its lines.
class TContenidoTexto : public TContenido {
public:
    // Works on a copy, so that setting the width and the paint device does not reflow the text in
    // the widget.
    explicit TContenidoTexto(const QTextDocument& aDocumento) : FDocumento(aDocumento.clone())
    {
        // The layout is made at 72 dots per inch, so its units are points.
        FDispositivo = QImage(1, 1, QImage::Format_RGB32);
        FDispositivo.setDotsPerMeterX(qRound(72 / 0.0254));
        FDispositivo.setDotsPerMeterY(qRound(72 / 0.0254));
        // The layout keeps the pointer, so FDispositivo has to stay in place while the document is
        // laid out or drawn.
        FDocumento->documentLayout()->setPaintDevice(&FDispositivo);
    }
    void Preparar(double aAncho) override
    {
        FAncho = aAncho;
        // The width goes first, because line breaks and block positions depend on it.
        FDocumento->setTextWidth(aAncho);
        FLineas.clear();
        auto* disposicion = FDocumento->documentLayout();
        for (QTextBlock b = FDocumento->begin(); b.isValid(); b = b.next()) {
            const QRectF caja = disposicion->blockBoundingRect(b);
            const QTextLayout* l = b.layout();
            // A block without laid-out lines still takes its room, as one item.
            if (!l || l->lineCount() == 0) {
                FLineas.push_back({caja.top(), caja.bottom()});
                continue;
            }
            for (int i = 0; i < l->lineCount(); ++i) {
                const QTextLine linea = l->lineAt(i);
                // Line positions are relative to the block: in a block at 40, a line at 14 that is
                // 14 high gives the item 54 to 68.
                const double top = caja.top() + linea.y();
                FLineas.push_back({top, top + linea.height()});
            }
        }
    }
    double Ancho() const override { return FAncho; }
    int Cantidad() const override { return int(FLineas.size()); }
    double Desde(int i) const override { return FLineas[size_t(i)].first; }
    double Hasta(int i) const override { return FLineas[size_t(i)].second; }
    void Pintar(QPainter& p, int aDesde, int aHasta) override
    {
        if (aDesde >= aHasta)
            return;
        const double y0 = Desde(aDesde), y1 = Hasta(aHasta - 1);
        p.save();
        // Brings the page's first line up to the origin; the clip hides the neighbouring lines,
        // which belong to other pages.
        p.translate(0, -y0);
        const QRectF zona(0, y0, FAncho, y1 - y0);
        p.setClipRect(zona);
        FDocumento->drawContents(&p, zona);
        p.restore();
    }

private:
    std::unique_ptr<QTextDocument> FDocumento;
    QImage FDispositivo;
    std::vector<std::pair<double, double>> FLineas;
    double FAncho = 0;
};

// An image, one item, at most the page's width.
class TContenidoImagen : public TContenido {
public:
    explicit TContenidoImagen(const QImage& aImagen) : FImagen(aImagen) {}
    void Preparar(double aAncho) override
    {
        FTamano = QSizeF(FImagen.width(), FImagen.height()) * PuntosPorPixel;
        // Shrunk in proportion and never enlarged: 800 by 400 pixels make 600 by 300 points, which
        // on a width of 523 become 523 by 261.5. The height is not limited here.
        if (FTamano.width() > aAncho)
            FTamano *= aAncho / FTamano.width();
    }
    double Ancho() const override { return FTamano.width(); }
    int Cantidad() const override { return FImagen.isNull() ? 0 : 1; }
    double Desde(int) const override { return 0; }
    double Hasta(int) const override { return FTamano.height(); }
    void Pintar(QPainter& p, int aDesde, int aHasta) override
    {
        if (aDesde < aHasta)
            p.drawImage(QRectF(QPointF(0, 0), FTamano), FImagen);
    }

private:
    QImage FImagen;
    QSizeF FTamano;
};

// Gives null when the class has no link or the widget's real type does not fit it, so callers have
// to test the result. Each call builds new contents, owned by the caller.
std::unique_ptr<TContenido> CrearContenido(QObject* aComponente, TClaseLink aClase)
{
    switch (aClase) {
    case lkTabla:
    case lkArbol:
    case lkLista:
        if (auto v = qobject_cast<QAbstractItemView*>(aComponente))
            return std::make_unique<TContenidoFilas>(*v, aClase == lkArbol, aClase != lkLista);
        break;
    case lkTexto:
        if (auto t = qobject_cast<QTextEdit*>(aComponente))
            return std::make_unique<TContenidoTexto>(*t->document());
        break;
    case lkImagen:
        if (auto l = qobject_cast<QLabel*>(aComponente))
            return std::make_unique<TContenidoImagen>(l->pixmap().toImage());
        break;
    case lkNinguno:
        break;
    }
    return nullptr;
}

QString ClaseDe(const QObject* o) { return ClaseImpresion(QString::fromLatin1(o->metaObject()->className())); }

}  // namespace

// Passing an empty function brings the built-in preview window back.
void SetVistaPreviaComponente(TVistaPreviaComponente aVista) { VistaInstalada() = std::move(aVista); }

// ---- Links ---------------------------------------------------------------------------------------------------------

struct TPrintingSystemReportJW::TLink {
    // Turns null by itself when the component is destroyed, which PrepararLink tests before a run.
    QPointer<QObject> Componente;
    QString Clase;
    // The grid link: the subtitles as its own plain title, left-aligned "Courier New" 10; no drawn title.
    bool TituloGrilla = false;
};

// One layout of the last link. Pagina, Cuerpo and AltoTitulo are in page points; Escala applies to
// the contents alone.
struct TPrintingSystemReportJW::TCorrida {
    std::unique_ptr<TContenido> Contenido;
    QSizeF Pagina;
    QRectF Cuerpo;
    double AltoTitulo = 0;
    double Escala = 1;
    bool TituloGrilla = false;
    std::vector<std::pair<int, int>> Paginas;  // items [first, second) of each page
};

TPrintingSystemReportJW::TPrintingSystemReportJW(QObject* AOwner) : QObject(AOwner) { DeclararTextosImpresora(); }

TPrintingSystemReportJW::TPrintingSystemReportJW(QObject* AOwner, const QString& Company, const QString& Title,
                                                 const QString& SubTitles)
    : TPrintingSystemReportJW(AOwner)
{
    fOrientationPortrait = true;
    fCompanyName = Company;
    // An empty text gives an empty list, where split would give one empty line; the number of
    // lines goes into the height of the title area.
    auto lineas = [](const QString& t) {
        QString s = t;
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return t.isEmpty() ? QStringList() : s.split(u'\n');
    };
    fReportTitle = lineas(Title);
    fReportSubTitles = lineas(SubTitles);
    fIncludeHeaderFooter = true;
    fIncludeTitle = true;
}

TPrintingSystemReportJW::~TPrintingSystemReportJW() = default;

QString TPrintingSystemReportJW::ClaseLinkActual() const { return FLinks.empty() ? QString() : FLinks.back()->Clase; }

// Null or an unprintable class throws and clears fComponentToPrint. A printable class without a
// link returns silently with the old component kept. Otherwise a link is added at the end, and the
// last link is the one printed.
void TPrintingSystemReportJW::SetComponentToPrint(QObject* Value)
{
    const QString clase = Value ? ClaseDe(Value) : QString();
    if (!Value || !ClaseImprimible(clase)) {
        fComponentToPrint = nullptr;
        throw Exception(QStringLiteral("No es un componente valido."));
    }
    try {
        // The contents are built here only as a trial and dropped; Maquetar builds them again from
        // the state the widget has by then.
        if (ClaseLink(clase) == lkNinguno || !CrearContenido(Value, ClaseLink(clase)))
            return;  // no link for this component: nothing changes
        auto link = std::make_unique<TLink>();
        link->Componente = Value;
        link->Clase = clase;
        // A grid prints the subtitles in place of the drawn title. fIncludeTitle belongs to the
        // whole report, not to the link.
        if (clase == QLatin1String("TcxGrid")) {
            link->TituloGrilla = true;
            fIncludeTitle = false;
        }
        FLinks.push_back(std::move(link));
        fComponentToPrint = Value;
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Error en la impresión (") + QString::fromUtf8(e.what()) + u')');
    }
}

void TPrintingSystemReportJW::PrepararLink()
{
    if (FLinks.empty() || !FLinks.back()->Componente)
        throw Exception(QStringLiteral("No hay ningún componente para imprimir."));
    // Taken once per run, so that its pages all carry the same text.
    FFechaCorrida = TextoFechaImpresion(Now());
}

std::unique_ptr<TPrintingSystemReportJW::TCorrida> TPrintingSystemReportJW::Maquetar(const QSizeF& aPaginaPt)
{
    const TLink& link = *FLinks.back();
    auto c = std::make_unique<TCorrida>();
    c->Contenido = CrearContenido(link.Componente, ClaseLink(link.Clase));
    if (!c->Contenido)
        throw Exception(QStringLiteral("No es un componente valido."));
    c->Pagina = aPaginaPt;
    // The header and footer bands are taken out of the body only when they are drawn. Dibujar uses
    // the same families and sizes, so a change of font has to be made in both places.
    const double arriba = Margen + (fIncludeHeaderFooter ? Alto(Fuente(QStringLiteral("Arial Black"), 12)) + 6 : 0);
    const double abajo = Margen + (fIncludeHeaderFooter ? Alto(Fuente(QStringLiteral("Arial"), 10)) + 6 : 0);
    // An A4 page 595 points wide leaves a body of 595 - 72 = 523.
    c->Cuerpo = QRectF(Margen, arriba, aPaginaPt.width() - 2 * Margen, aPaginaPt.height() - arriba - abajo);

    // The title area of the first page.
    c->TituloGrilla = link.TituloGrilla;
    if (link.TituloGrilla) {
        if (!fReportSubTitles.isEmpty())
            c->AltoTitulo = fReportSubTitles.size() * Alto(Fuente(QStringLiteral("Courier New"), 10)) + 6;
    } else if (fIncludeTitle) {
        // Dibujar takes the sizes of title and subtitles from FSizeTitle, so it has to keep its
        // value until the pages are drawn.
        FSizeTitle = TamanoFuenteTitulo;
        const int n = int(fReportTitle.size());
        const int propuesto = qMax(1, n) * int(Alto(Fuente(QStringLiteral("Arial"), FSizeTitle, true)));
        c->AltoTitulo = AltoTitulo(propuesto, n, int(fReportSubTitles.size()), FSizeTitle);
    }

    // First pass: the contents laid out and cut into pages.
    TContenido& cont = *c->Contenido;
    cont.Preparar(c->Cuerpo.width());
    // Contents wider than the body shrink to it; narrower ones grow to it only with
    // fAjustaAPagina. At 1046 points on a body of 523 the scale is 0.5. The test for a width above
    // 0 keeps empty contents from a division by zero.
    if (cont.Ancho() > c->Cuerpo.width() || (fAjustaAPagina && cont.Ancho() > 0))
        c->Escala = c->Cuerpo.width() / cont.Ancho();
    const int n = cont.Cantidad();
    int i = 0;
    // Runs at least once, so empty contents still give one page with its header and title.
    do {
        // The room is counted in the contents' own units, before scaling: a body of 700 with a
        // title of 100, a scale of 0.5 and column titles of 16 leaves 600 / 0.5 - 16 = 1184.
        const double disponible =
            (c->Cuerpo.height() - (c->Paginas.empty() ? c->AltoTitulo : 0)) / c->Escala - cont.AltoEncabezado();
        int j = i;
        // The j == i test takes one item even if it is taller than the page; without it the outer
        // loop would never advance.
        while (j < n && (j == i || cont.Hasta(j) - cont.Desde(i) <= disponible))
            ++j;
        // A first page whose title leaves no room for the first item starts the contents on the next page.
        if (j == i + 1 && c->Paginas.empty() && cont.Hasta(i) - cont.Desde(i) > disponible && c->AltoTitulo > 0)
            j = i;
        // The first page may be {0, 0}. The next one has no title to make room for, so it takes at
        // least the first item.
        c->Paginas.push_back({i, j});
        i = j;
    } while (i < n);
    FPaginasCorrida = int(c->Paginas.size());
    return c;
}

// Draws in points, with aPagina counted from 0, so the caller's painter has to be scaled to points
// already. Its state is restored at the end.
void TPrintingSystemReportJW::Dibujar(TCorrida& c, QPainter& p, int aPagina)
{
    const int total = int(c.Paginas.size());
    p.save();
    if (fIncludeHeaderFooter) {
        const QFont encabezado = Fuente(QStringLiteral("Arial Black"), 12, false, true);
        p.setFont(encabezado);
        p.setPen(Qt::black);
        p.drawText(QRectF(Margen, Margen, c.Cuerpo.width(), Alto(encabezado)), Qt::AlignLeft | Qt::AlignTop,
                   fCompanyName);
        const QFont pie = Fuente(QStringLiteral("Arial"), 10);
        p.setFont(pie);
        const QRectF zonaPie(Margen, c.Pagina.height() - Margen - Alto(pie), c.Cuerpo.width(), Alto(pie));
        p.drawText(zonaPie, Qt::AlignLeft | Qt::AlignBottom, FFechaCorrida);
        p.drawText(zonaPie, Qt::AlignRight | Qt::AlignBottom, TextoPagina(aPagina + 1, total));
    }
    double y = c.Cuerpo.top();
    if (aPagina == 0 && c.AltoTitulo > 0) {
        const QRectF zona(c.Cuerpo.left(), y, c.Cuerpo.width(), c.AltoTitulo);
        if (c.TituloGrilla) {
            p.setFont(Fuente(QStringLiteral("Courier New"), 10));
            p.setPen(Qt::black);
            p.drawText(zona, Qt::AlignLeft | Qt::AlignTop, fReportSubTitles.join(u'\n'));
        } else {
            p.setFont(Fuente(QStringLiteral("Arial"), FSizeTitle, true));
            p.setPen(QColor(0, 0, 128));
            p.drawText(zona, Qt::AlignHCenter | Qt::AlignTop, fReportTitle.join(u'\n'));
            // Title and subtitles share one area, the first held to its top and the second to its
            // bottom, so AltoTitulo has to cover both.
            p.setFont(Fuente(QStringLiteral("Arial"), TamanoSubtitulos(FSizeTitle, FSizeTitle)));
            p.setPen(Qt::black);
            p.drawText(zona, Qt::AlignHCenter | Qt::AlignBottom, TextoSubtitulos(fReportSubTitles));
        }
        y += c.AltoTitulo;
    }
    TContenido& cont = *c.Contenido;
    const auto [desde, hasta] = c.Paginas[size_t(aPagina)];
    const double usado =
        ((hasta > desde ? cont.Hasta(hasta - 1) - cont.Desde(desde) : 0) + cont.AltoEncabezado()) * c.Escala;
    const double x =
        c.Cuerpo.left() + (fCenterOnPageH ? qMax(0.0, (c.Cuerpo.width() - cont.Ancho() * c.Escala) / 2) : 0);
    // Centres within what is left under the title; contents taller than that start at its top.
    if (fCenterOnPageV)
        y += qMax(0.0, (c.Cuerpo.bottom() - y - usado) / 2);
    // Moved first and scaled after, so x and y stay in page points and the scale touches only the
    // contents.
    p.translate(x, y);
    p.scale(c.Escala, c.Escala);
    cont.Pintar(p, desde, hasta);
    p.restore();
}

// Pages count from 1 with both ends included; 0 means from the first or to the last. With 5 pages,
// a range of 4 to 9 draws 4 and 5. Copies follow one another as whole sets: 1 2 1 2.
void TPrintingSystemReportJW::DibujarEnDispositivo(TCorrida& c, QPagedPaintDevice& d, int aCopias, int aDesde,
                                                   int aHasta)
{
    QPainter p;
    if (!p.begin(&d))
        throw Exception(QStringLiteral("Error en la impresión (no se pudo abrir el documento)"));
    // The painter works in dots: at 300 dots per inch a point is 300 / 72 = 4.17 dots.
    const double escala = d.logicalDpiX() / 72.0;
    const int desde = qMax(1, aDesde), hasta = aHasta > 0 ? qMin(aHasta, int(c.Paginas.size())) : int(c.Paginas.size());
    bool primera = true;
    for (int copia = 0; copia < qMax(1, aCopias); ++copia)
        for (int pagina = desde; pagina <= hasta; ++pagina) {
            // A paged device starts on its first page, so a new one is asked for only between
            // pages.
            if (!primera)
                d.newPage();
            primera = false;
            p.save();
            p.scale(escala, escala);
            Dibujar(c, p, pagina - 1);
            p.restore();
        }
    p.end();
}

namespace {

void ConfigurarPdf(QPdfWriter& w, const QSizeF& aPaginaPt, const QString& aTitulo)
{
    w.setResolution(300);
    w.setPageSize(QPageSize(aPaginaPt, QPageSize::Point));
    // Portrait even for a wide page, as TamanoPaginaPt has already turned the size and landscape
    // would turn it again. The margins are 0 because the layout keeps its own.
    w.setPageOrientation(QPageLayout::Portrait);
    w.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    w.setTitle(aTitulo);
    w.setCreator(QStringLiteral("Ovalin"));
}

// The page in points, A4 unless the printer's paper is given (millimetres), turned to the orientation.
QSizeF TamanoPaginaPt(bool aVertical, const QSizeF& aMm = QSizeF())
{
    QSizeF pt = aMm.isEmpty() ? QPageSize(QPageSize::A4).size(QPageSize::Point) : aMm * (72 / 25.4);
    // Turned only when shape and orientation disagree: A4 at 595 by 842 becomes 842 by 595 for a
    // landscape report, while a paper that is already wide stays as it is.
    if (aVertical != (pt.height() >= pt.width()))
        pt.transpose();
    return pt;
}

}  // namespace

TPaginasImpresas TPrintingSystemReportJW::Paginas()
{
    PrepararLink();
    auto c = Maquetar(TamanoPaginaPt(fOrientationPortrait));
    TPaginasImpresas r;
    r.TamanoPt = c->Pagina;
    r.Titulo = fPrintTitle;
    for (int i = 0; i < int(c->Paginas.size()); ++i) {
        QPicture pic;
        QPainter p(&pic);
        p.setClipRect(QRectF(QPointF(0, 0), c->Pagina));
        Dibujar(*c, p, i);
        p.end();
        // Set once the recording has ended, so that the picture reports the size of the page
        // rather than that of what was drawn.
        pic.setBoundingRect(QRect(QPoint(0, 0), c->Pagina.toSize()));
        r.Paginas << pic;
    }
    return r;
}

bool TPrintingSystemReportJW::ExportarPDF(const QString& aArchivo, QString& Error)
{
    try {
        PrepararLink();
        auto c = Maquetar(TamanoPaginaPt(fOrientationPortrait));
        {
            // The inner block destroys the writer, which completes the file, before its size is
            // read.
            QPdfWriter w(aArchivo);
            ConfigurarPdf(w, c->Pagina, fPrintTitle);
            DibujarEnDispositivo(*c, w, 1, 0, 0);
        }
        if (QFileInfo(aArchivo).size() <= 0) {
            Error = QStringLiteral("No se pudo escribir el archivo PDF ") + aArchivo;
            return false;
        }
        return true;
    } catch (const Exception& e) {
        Error = e.Message();
    } catch (const std::exception& e) {
        Error = QString::fromUtf8(e.what());
    }
    // Reached only after an exception, to remove a partly written file.
    QFile::remove(aArchivo);
    return false;
}

void TPrintingSystemReportJW::Imprimir(const QString& aImpresora, int aCopias, int aDesde, int aHasta)
{
    print::MediaInfo media;
    QSizeF mm;
    // Without a printer name or usable paper sizes mm stays empty, and TamanoPaginaPt falls back
    // to A4.
    if (!aImpresora.isEmpty() && print::DefaultMedia(aImpresora, media) && media.WidthMm > 0 && media.LengthMm > 0)
        mm = QSizeF(media.WidthMm, media.LengthMm);
    auto c = Maquetar(TamanoPaginaPt(fOrientationPortrait, mm));
    QByteArray datos;
    {
        // Writer and buffer close with the block, so datos holds the finished PDF when the job is
        // submitted. Copies and page range are already in its pages, so one job carries them all.
        QBuffer buffer(&datos);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter w(&buffer);
        ConfigurarPdf(w, c->Pagina, fPrintTitle);
        DibujarEnDispositivo(*c, w, aCopias, aDesde, aHasta);
    }
    const QString titulo = fPrintTitle.isEmpty() ? fReportTitle.join(u' ') : fPrintTitle;
    FTrabajos << print::SubmitJob(aImpresora, titulo, datos, print::JobFormat::Pdf);
}

void TPrintingSystemReportJW::ImprimirConDialogo()
{
    // Laid out on A4 to give the dialog a page count. Printing to a file uses this same layout; a
    // printer goes through Imprimir, which lays the pages out again on its own paper.
    auto c = Maquetar(TamanoPaginaPt(fOrientationPortrait));
    TPrintDialogJw dialogo;
    QPrinter impresora;
    if (!Printer().PrinterName().isEmpty())
        impresora.setPrinterName(Printer().PrinterName());
    dialogo.SetPrinter(&impresora);
    dialogo.Copies = qMax(1, fCopias);
    dialogo.MinPage = 1;
    dialogo.MaxPage = int(c->Paginas.size());
    dialogo.FromPage = 1;
    dialogo.ToPage = int(c->Paginas.size());
    // A cancelled dialog prints nothing.
    if (!dialogo.Execute())
        return;
    // 0 and 0 stand for the whole document, so a new layout with another number of pages is still
    // printed whole.
    const int desde = dialogo.PrintRange == prPageNums ? dialogo.FromPage : 0;
    const int hasta = dialogo.PrintRange == prPageNums ? dialogo.ToPage : 0;
    if (dialogo.PrintToFile) {
        QPdfWriter w(impresora.outputFileName());
        ConfigurarPdf(w, c->Pagina, fPrintTitle);
        DibujarEnDispositivo(*c, w, dialogo.Copies, desde, hasta);
        return;
    }
    Imprimir(impresora.printerName(), dialogo.Copies, desde, hasta);
}

void TPrintingSystemReportJW::Execute(TTypeDestination Destino)
{
    PrepararLink();
    switch (Destino) {
    case tdPreview:
        MostrarVistaPreviaComponente(Paginas());
        break;
    case tdPrint:
        Imprimir(Printer().PrinterName(), 1, 0, 0);
        break;
    case tdSelection:
        ImprimirConDialogo();
        break;
    }
}

void TPrintingSystemReportJW::Execute(TTypeDestination Destino, const QString& PrinterName)
{
    // A blank or unknown name falls back to the printer already chosen. With a known one no print
    // dialog opens, not even for tdSelection.
    if (PrinterName.trimmed().isEmpty() || !SeleccionarImpresora(PrinterName)) {
        Execute(Destino);
        return;
    }
    PrepararLink();
    if (Destino == tdPreview)
        MostrarVistaPreviaComponente(Paginas());
    else
        // The copies proposed for the print dialog (the listing form passes the ones chosen in its own dialog).
        Imprimir(Printer().PrinterName(), Destino == tdSelection ? qMax(1, fCopias) : 1, 0, 0);
}

bool TPrintingSystemReportJW::SeleccionarImpresora(const QString& aNombre)
{
    const int indice = IndiceImpresora(Printer().Printers(), aNombre);
    if (indice < 0)
        return false;
    // Changes the shared printer object, which keeps the choice after this run.
    Printer().SetPrinterIndex(indice);
    return true;
}

// ---- Text of a component ---------------------------------------------------------------------------------------

namespace {

// Gives one line per row with the cells parted by tabs, after a line of column titles; a list
// gives its rows alone. Columns follow their visual order, without the hidden ones.
void LineasFilas(QAbstractItemView& aVista, QStringList& aLineas)
{
    QAbstractItemModel* m = aVista.model();
    if (!m)
        return;
    if (auto lista = qobject_cast<QListView*>(&aVista)) {
        for (int r = 0; r < m->rowCount(aVista.rootIndex()); ++r)
            aLineas << m->index(r, lista->modelColumn(), aVista.rootIndex()).data().toString();
        return;
    }
    QHeaderView* h = nullptr;
    if (auto t = qobject_cast<QTableView*>(&aVista))
        h = t->horizontalHeader();
    else if (auto t = qobject_cast<QTreeView*>(&aVista))
        h = t->header();
    QList<int> columnas;
    for (int v = 0; v < m->columnCount(aVista.rootIndex()); ++v) {
        const int l = h ? h->logicalIndex(v) : v;
        if (l >= 0 && !(h && h->isSectionHidden(l)))
            columnas << l;
    }
    QStringList titulos;
    for (int l : columnas)
        titulos << m->headerData(l, Qt::Horizontal).toString();
    aLineas << titulos.join(u'\t');
    const bool arbol = qobject_cast<QTreeView*>(&aVista) != nullptr;
    // A grid's button columns ("Consultar", "Eliminar") hold the buttons' captions, not data: their cells go empty.
    QList<int> botones;
    if (auto g = qobject_cast<TDBGridJw*>(&aVista))
        for (int l : columnas)
            if (g->ColumnOf(l).Boton)
                botones << l;
    // A std::function, because a lambda held in auto cannot name itself to recurse.
    std::function<void(const QModelIndex&, int)> recorrer = [&](const QModelIndex& padre, int nivel) {
        for (int r = 0; r < m->rowCount(padre); ++r) {
            QStringList celdas;
            for (int l : columnas) {
                // Tabs and line breaks inside a cell would break the line into cells or lines.
                QString t = botones.contains(l) ? QString() : m->index(r, l, padre).data().toString();
                t.replace(u'\t', u' ').replace(u'\n', u' ').remove(u'\r');
                celdas << t;
            }
            // A tree's depth shows as two spaces a level in the first cell, so level 2 starts
            // after four; rows of a table are at level 0 and get none.
            if (!celdas.isEmpty())
                celdas[0].prepend(QString(2 * nivel, u' '));
            aLineas << celdas.join(u'\t');
            if (arbol && m->hasChildren(m->index(r, 0, padre)))
                recorrer(m->index(r, 0, padre), nivel + 1);
        }
    };
    recorrer(aVista.rootIndex(), 0);
    if (const GroupedTableModel* pie = arbol ? nullptr : ModeloConPie(m)) {
        QStringList celdas;
        for (int l : columnas)
            celdas << pie->TextoPie(l);
        aLineas << celdas.join(u'\t');
    }
}

}  // namespace

// A text edit gives its plain text, and a table, tree or list its lines; null or another kind of
// object gives an empty text.
QString TextoComponente(QObject* aComponente)
{
    if (!aComponente)
        return QString();
    if (auto t = qobject_cast<QTextEdit*>(aComponente))
        return t->toPlainText();
    if (auto v = qobject_cast<QAbstractItemView*>(aComponente)) {
        QStringList lineas;
        LineasFilas(*v, lineas);
        return lineas.join(u'\n');
    }
    return QString();
}

void MostrarVistaPreviaComponente(const TPaginasImpresas& aPaginas)
{
    if (VistaInstalada()) {
        VistaInstalada()(aPaginas);
        return;
    }
    // The pages go into the preview window's page store at the screen's resolution.
    auto almacen = std::make_unique<TAlmacenPaginas>();
    almacen->BeginDoc();
    // NewPage sizes its picture from the orientation, so this comes before the first page.
    almacen->SetOrientation(aPaginas.TamanoPt.width() > aPaginas.TamanoPt.height() ? poLandscape : poPortrait);
    for (const QPicture& pagina : aPaginas.Paginas) {
        almacen->NewPage();
        QPainter* p = almacen->Canvas();
        const QSize px = almacen->PageSizePx();
        p->save();
        // Fits the page onto the store's paper, each axis on its own: 595 points on 794 pixels
        // give a factor of 1.33.
        p->scale(px.width() / aPaginas.TamanoPt.width(), px.height() / aPaginas.TamanoPt.height());
        p->drawPicture(0, 0, pagina);
        p->restore();
    }
    // Closes the last page's painter before the store changes hands.
    almacen->EndDoc();
    TfrmPrntDestPrvJw ventana(QApplication::activeWindow());
    // The window takes over the store here, and almacen is null from now on.
    ventana.SetQRPrinter(std::move(almacen));
    ventana.Preview(true);
}
