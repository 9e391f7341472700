#include "printing/ventanas/uPrintingSystemReportJWReglas.h"

#include "platform/rtl/FormatSettings.h"

#include <cmath>

const QStringList& ClasesImprimibles()
{
    static const QStringList clases = {
        QStringLiteral("TTreeView"),     QStringLiteral("TdxTreeView"),   QStringLiteral("TdxTreeList"),
        QStringLiteral("TChart"),        QStringLiteral("TStringGrid"),   QStringLiteral("TcsSpreadSheet"),
        QStringLiteral("TRichEdit"),     QStringLiteral("TdxMasterView"), QStringLiteral("TListBox"),
        QStringLiteral("TImage"),        QStringLiteral("TdxFlowChart"),  QStringLiteral("TDrawGrid"),
        QStringLiteral("TdxDBTreeView"), QStringLiteral("TdxDBTreeList"), QStringLiteral("TDBChart"),
        QStringLiteral("TdxDBGrid"),     QStringLiteral("TcxGrid"),       QStringLiteral("TcxRichEdit"),
        QStringLiteral("TCheckListBox"),
    };
    return clases;
}

bool ClaseImprimible(const QString& aClase) { return ClasesImprimibles().contains(aClase, Qt::CaseSensitive); }

QString ClaseImpresion(const QString& aClaseQt)
{
    static const std::pair<const char*, const char*> tabla[] = {
        {"TDBGridJw", "TdxDBGrid"},      {"TDxDbgridJW", "TdxDBGrid"},  {"QTableView", "TcxGrid"},
        {"QTableWidget", "TStringGrid"}, {"QTreeView", "TdxTreeList"},  {"QTreeWidget", "TTreeView"},
        {"QTextEdit", "TcxRichEdit"},    {"QTextBrowser", "TRichEdit"}, {"QListView", "TListBox"},
        {"QListWidget", "TListBox"},     {"QLabel", "TImage"},
    };
    for (const auto& [qt, clase] : tabla)
        if (aClaseQt == QLatin1String(qt))
            return QString::fromLatin1(clase);
    return aClaseQt;
}

TClaseLink ClaseLink(const QString& aClase)
{
    static const std::pair<const char*, TClaseLink> tabla[] = {
        {"TdxDBGrid", lkTabla},     {"TcxGrid", lkTabla},   {"TStringGrid", lkTabla}, {"TdxTreeList", lkArbol},
        {"TdxDBTreeList", lkArbol}, {"TTreeView", lkArbol}, {"TdxTreeView", lkArbol}, {"TdxDBTreeView", lkArbol},
        {"TcxRichEdit", lkTexto},   {"TRichEdit", lkTexto}, {"TListBox", lkLista},    {"TImage", lkImagen},
    };
    for (const auto& [nombre, clase] : tabla)
        if (aClase == QLatin1String(nombre))
            return clase;
    return lkNinguno;
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    return int(std::llround(double(qint64(a) * b) / c));
}

int AltoTitulo(int aAltoPropuesto, int aLineasTitulo, int aSubtitulos, int aTamanoTitulo)
{
    const int n = aLineasTitulo < 2 ? 1 : aLineasTitulo;
    const int h = aAltoPropuesto / n;
    return (aSubtitulos + 2) * MulDiv(h, 10, aTamanoTitulo) + n * h;
}

int TamanoSubtitulos(int aTamano, int aTamanoTitulo) { return MulDiv(aTamano, 10, aTamanoTitulo); }

QString TextoSubtitulos(const QStringList& aSubtitulos)
{
    QString texto = QStringLiteral("\n");
    for (const QString& s : aSubtitulos)
        texto += s + u'\n';
    return texto + u'\n';
}

int IndiceImpresora(const QStringList& aImpresoras, const QString& aNombre)
{
    if (aNombre.trimmed().isEmpty())
        return -1;
    const QString buscado = aNombre.toUpper();
    int indice = -1;
    for (int i = 0; i < aImpresoras.size(); ++i)
        if (aImpresoras[i].toUpper() == buscado)
            indice = i;
    return indice;
}

QString TextoPagina(int aPagina, int aTotal) { return QStringLiteral("Página %1 de %2").arg(aPagina).arg(aTotal); }

QString TextoFechaImpresion(TDateTime aMomento)
{
    TFormatSettings fs = FormatSettings();
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), aMomento, fs);
}

namespace {

constexpr TResourceStringDefault TablaImpresora[] = {
    {"cxSEditCheckBoxChecked", "True"},
    {"cxSEditCheckBoxGrayed", ""},
    {"cxSEditCheckBoxUnchecked", "False"},
};

}  // namespace

std::span<const TResourceStringDefault> TextosImpresora() { return TablaImpresora; }

void DeclararTextosImpresora() { ResourceStrings().Declare(QString::fromLatin1(CapaTextosImpresora), TablaImpresora); }

QString TextoMarca(Qt::CheckState aEstado)
{
    DeclararTextosImpresora();
    switch (aEstado) {
    case Qt::Checked:
        return ResourceStrings().Text(QStringLiteral("cxSEditCheckBoxChecked"));
    case Qt::Unchecked:
        return ResourceStrings().Text(QStringLiteral("cxSEditCheckBoxUnchecked"));
    default:
        return ResourceStrings().Text(QStringLiteral("cxSEditCheckBoxGrayed"));
    }
}
