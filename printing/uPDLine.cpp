/*
 * Turns template lines into printed output in two stages. First the parser tokenises the lines,
 * picks a band for each and hands the tokens over to it. Then, for a line to print, Preparar loads
 * TPDLine, Analize fills the token values and the line flags, and PrintLine writes the pieces to
 * the page or to the current record. TPDLine owns no tokens: it looks them up in the band by line
 * number, so the number given to Preparar must be the zero-based position the parser used.
 */
#include "printing/uPDLine.h"

#include "printing/uCustomCodBar.h"
#include "printing/uDrawGraphic.h"
#include "printing/uPrntDestFile.h"
#include "printing/uPrntDestGraphic.h"
#include "printing/uPrntDestPrnt.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/DateTime.h"

#include <QPainter>

#include <cmath>

const TPDTokenEvent& TPDEventosToken::De(TPDTokenType aTipo) const
{
    switch (aTipo) {
    case ttCtrl:
        return Control;
    case ttComment:
        return Comment;
    case ttSpecial:
        return Special;
    case ttStructr:
        return Structr;
    case ttTypoGph:
        return TypoGph;
    default:
        return UserDef;
    }
}

// ---- TPDParser --------------------------------------------------------------------------------------------------

namespace {
// The deepest band (longest code) among the detail bands that hold the variable, depth first, first found.
void BuscarBanda(const TPDCustomBands& aBands, const QString& aVariable, TPDCustomBand*& aMejor)
{
    // BandInTyp is set on each detail band holding the variable, even when a deeper one wins. The
    // comparison is strict, so among codes of equal length the first found stays.
    for (int i = 1; i <= aBands.TotBands(); ++i) {
        TPDCustomBand* b = aBands.Band(i);
        if (b->Variables.contains(aVariable, Qt::CaseInsensitive)) {
            b->BandInTyp = true;
            if (b->Code.size() > aMejor->Code.size())
                aMejor = b;
        }
        BuscarBanda(*b->PDDetailBands, aVariable, aMejor);
    }
}
}  // namespace

bool TPDParser::Analize(std::vector<TLineBandAssoc>& LineBandAssoc)
{
    TPDCustomBand* master = FBands.PDMasterBand();
    for (size_t fila = 0; fila < LineBandAssoc.size(); ++fila) {
        TLineaTokenizada t = TokenizarLinea(LineBandAssoc[fila].Texto, FKeywords, int(fila));
        // The search result carries over from token to token, so the line ends in the deepest band
        // found for its names. Starting at the master, code "A", a detail band "AB" wins by length
        // 2 over 1, and a later match on "AC" does not replace it.
        TPDCustomBand* banda = master;
        for (auto& tk : t.Tokens) {
            tk->OnTokenRead = FEventos.De(tk->TknType());
            if (tk->TknType() == ttKeyword || tk->TknType() == ttSpecial)
                BuscarBanda(*master->PDDetailBands, tk->Text(), banda);
        }
        // A line without tokens still belongs to the master band below, but is not added to its
        // Lines. AddLine may refuse a repeated text; its tokens are moved in all the same, told
        // apart by their row.
        if (!t.Tokens.empty()) {
            banda->AddLine(t.Texto);
            for (auto& tk : t.Tokens)
                banda->Tokens.push_back(std::move(tk));
        }
        // The token columns refer to this cleaned text, so it has to replace the original before
        // printing.
        LineBandAssoc[fila].Texto = t.Texto;
        LineBandAssoc[fila].Band = banda;
    }
    return false;
}

// ---- TPDLine ----------------------------------------------------------------------------------------------------

std::vector<TPDToken*> TPDLine::Tokens() const
{
    return PDBand ? PDBand->TokensDeFila(LineNumber) : std::vector<TPDToken*>();
}

void TPDLine::Preparar(int aLineNumber, const QString& aTexto, TPDCustomBand* aBand, bool aRepetida)
{
    LineNumber = aLineNumber;
    LineText = aTexto;
    PDBand = aBand;
    IsRepeated = aRepetida;
    LineFeed = true;
}

void TPDLine::ClearLine()
{
    LineText.clear();
    CommentLineText.clear();
    IsCommentLine = IsControlLine = IsPrintableLine = false;
    LineFeed = true;
}

void TPDLine::Analize()
{
    const std::vector<TPDToken*> tokens = Tokens();
    IsCommentLine = IsControlLine = false;
    IsPrintableLine = tokens.empty();
    for (TPDToken* t : tokens) {
        switch (t->TknType()) {
        case ttCtrl:
        case ttComment:
        case ttStructr:
        case ttTypoGph:
            // A control token keeps the value the tokenizer read from its line; the others here
            // get their own name as value.
            if (t->TknType() != ttCtrl)
                t->SetValue(t->Text());
            if (t->OnTokenRead)
                t->OnTokenRead(LineText, *t);
            // A comment or control token ends the scan, so tokens after it get no value and no
            // event for this line.
            if (t->TknType() == ttComment) {
                IsCommentLine = true;
                CommentLineText = LineText;
                return;
            }
            if (t->TknType() == ttCtrl) {
                IsControlLine = true;
                return;
            }
            IsPrintableLine = true;
            break;
        default: {
            // Drops the value of the previous record, so a variable the event leaves alone prints
            // blank.
            t->SetValue(QString());
            if (t->TknType() == ttSpecial) {
                if (t->Text() == u"NPAGINA")
                    t->SetAsInteger(7, QString(), QString::number(PageNumber));
                else if (t->Text() == u"FECHA")
                    t->SetValue(DateToStr(Now()));
                else if (t->Text() == u"HORA")
                    t->SetValue(TimeToStr(Now()));
            }
            // Runs after the built-in values, so the event can replace the page number, date or
            // time.
            if (t->OnTokenRead)
                t->OnTokenRead(LineText, *t);
            // A blank value holds the line back only when its variable is in CondPrintVars: a line
            // with just such variables, all blank, does not print, while one other variable is
            // enough to print it.
            if (!t->RawValue().trimmed().isEmpty() || !PDBand->CondPrintVars.contains(t->Text()))
                IsPrintableLine = true;
        }
        }
    }
}

void TPDLine::Imprimir(const QString& aTexto)
{
    if (aTexto.isEmpty())
        return;
    // PrintLineEx uses this to decide on the line feed; blanks count as printed text too.
    if (!IsCommentLine && !IsControlLine)
        FImprimio = true;
    if (Pagina)
        Pagina->Print_In_Canvas(0, 0, aTexto);
    else if (Archivo)
        Archivo->SetRecValue(Archivo->RecValue() + Archivo->Format(aTexto));
}

void TPDLine::Tipografia(const TPDToken& aToken)
{
    const QString k = aToken.Text();
    struct Regla {
        const char* A;
        const char* B;
        const char* Codigo;
    };
    static const Regla reglas[] = {
        {"NORMAL", "NML", "_NORMAL"},         {"EXPANDIDO", "EXP", "_EXPANDIDO"}, {"COMPRIMIDO", "CMP", "_COMPRIMIDO"},
        {"SUBRAYON", "SON", "_SUBRAYON"},     {"SUBRAYOFF", "SOF", "_SUBRAYOFF"}, {"NEGRITAON", "NON", "_NEGRITAON"},
        {"NEGRITAOFF", "NOF", "_NEGRITAOFF"},
    };
    // Long and short names lead to the same code: "NEGRITAON" and "NON" both give "_NEGRITAON". A
    // name outside the table changes nothing.
    for (const Regla& r : reglas) {
        if (k != QLatin1String(r.A) && k != QLatin1String(r.B))
            continue;
        const QString codigo = QString::fromLatin1(r.Codigo);
        if (Archivo) {
            Archivo->SetTypography(codigo);
            return;
        }
        if (!Pagina)
            return;
        // Underline and bold are combined with the current style so that switching one leaves the
        // other alone; the size codes leave both as they are.
        TFontStyles estilo = Pagina->FontStyle();
        if (codigo == u"_NORMAL")
            Pagina->SetFontSize(SizeNormal());
        else if (codigo == u"_EXPANDIDO")
            Pagina->SetFontSize(SizeExpandido());
        else if (codigo == u"_COMPRIMIDO")
            Pagina->SetFontSize(SizeComprimido());
        else if (codigo == u"_SUBRAYON")
            Pagina->SetFontStyle(estilo | fsUnderline);
        else if (codigo == u"_SUBRAYOFF")
            Pagina->SetFontStyle(estilo & ~TFontStyles(fsUnderline));
        else if (codigo == u"_NEGRITAON")
            Pagina->SetFontStyle(estilo | fsBold);
        else if (codigo == u"_NEGRITAOFF")
            Pagina->SetFontStyle(estilo & ~TFontStyles(fsBold));
        return;
    }
}

void TPDLine::AltoDeLinea()
{
    if (!Pagina)
        return;
    int alto = FixedLineHeight;
    // Without a fixed height the line takes the tallest of the current font and the expanded or
    // normal fonts its tokens switch to. With a current height of 12, an EXP token of 20 and
    // Interline 2, the result is 22.
    if (alto < 1) {
        alto = Pagina->ActualTextHeight();
        for (TPDToken* t : Tokens()) {
            if (t->TknType() != ttTypoGph)
                continue;
            if (t->Text() == u"EXPANDIDO" || t->Text() == u"EXP")
                alto = std::max(alto, Pagina->ExpandTextHeight());
            else if (t->Text() == u"NORMAL" || t->Text() == u"NML")
                alto = std::max(alto, Pagina->NormalTextHeight());
        }
    }
    Pagina->SetMaxLineHeight(alto + Interline);
}

void TPDLine::PrintLine(int& AdditionalLines)
{
    AdditionalLines = 0;
    bool pendiente = true;
    // Piece 1 is printed in any case. A value split in three gives passes n = 1, 2 and 3 and
    // AdditionalLines 2.
    for (int n = 1; pendiente; ++n) {
        PrintLineEx(LineText, n, pendiente);
        if (n > 1)
            ++AdditionalLines;
    }
}

void TPDLine::PrintLineEx(const QString& aLine, int aLnNmb, bool& PendingLines)
{
    PendingLines = false;
    FImprimio = false;
    AltoDeLinea();
    TPrntDestGraphic* grafico = EsImpresoraTexto ? nullptr : dynamic_cast<TPrntDestGraphic*>(Pagina);
    int salida = 1;     // output column
    int plantilla = 1;  // next template column to pass over
    bool controles = false;
    for (TPDToken* t : Tokens()) {
        // Copies the fixed text before the token, in each piece anew. Columns start at 1: with
        // plantilla 1 and a token at column 11, ten characters from position 0 are taken.
        if (t->Column() > plantilla) {
            const QString antes = aLine.mid(plantilla - 1, t->Column() - plantilla);
            Imprimir(antes);
            salida += int(antes.size());
            plantilla = t->Column();
        }
        const int largo = t->FullTextLength();
        switch (t->TknType()) {
        case ttCtrl:
        case ttComment:
        case ttStructr:
        case ttTypoGph: {
            controles = controles || t->TknType() == ttCtrl || t->TknType() == ttTypoGph;
            const bool ocupa =
                !ControlsConsumeSpace || (!FontControlsConsumeSpace && (t->Text() == u"NON" || t->Text() == u"NOF" ||
                                                                        t->Text() == u"SON" || t->Text() == u"SOF"));
            // These blanks stand in for the token when ControlsConsumeSpace is off or, for the
            // short bold and underline names, when FontControlsConsumeSpace is off. They bypass
            // Imprimir, so a line with nothing but controls does not count as printed.
            if (ocupa) {
                const QString blancos(largo, u' ');
                if (Pagina)
                    Pagina->Print_In_Canvas(0, 0, blancos);
                else if (Archivo)
                    Archivo->SetRecValue(Archivo->RecValue() + blancos);
                salida += largo;
            }
            plantilla += largo;
            if (t->TknType() == ttTypoGph)
                Tipografia(*t);
            break;
        }
        default: {
            QString texto;
            if (t->FieldType() == pdftGraphic || t->FieldType() == pdftScaledGraphic) {
                // Images, like the barcodes below, are drawn with the first piece only; later
                // pieces leave blanks in their place.
                if (grafico && aLnNmb == 1 && !t->RawValue().trimmed().isEmpty()) {
                    const QPoint p = grafico->PenPos();
                    if (t->FieldType() == pdftGraphic)
                        grafico->Print_Image_In_Canvas(t->RawValue(), TRect{p.x(), p.y(), 0, 0});
                    else
                        grafico->Print_Scaled_Image_In_Canvas(t->RawValue(), TRect{p.x(), p.y(), 0, 0});
                    FImprimio = true;
                }
                texto = QString(largo + 1, u' ');
            } else if (t->FieldType() == pdftBarCode) {
                if (aLnNmb == 1 && t->Barcode == u"2OF5IL")
                    SendBarCode2OF5ILToPrint(*t);
                else if (aLnNmb == 1 && t->Barcode == u"CODE128")
                    SendBarCode128ToPrint(*t);
                texto = QString(largo + 1, u' ');
            } else if (t->MultiLine()) {
                texto = t->MultiLineValue(aLnNmb);
                PendingLines = PendingLines || aLnNmb < t->MultiLinesCount();
            } else {
                texto = t->Value();
                // A single-line value shows in the first piece only; blanks of the same width keep
                // the columns after it aligned.
                if (aLnNmb > 1)
                    texto = QString(texto.size(), u' ');
            }
            Imprimir(texto);
            salida += int(texto.size());
            // A value wider than its token covers the fixed text after it. For "@CN.10", six
            // columns wide, a ten-character value passes over four more template columns, whose
            // fixed text is not printed.
            plantilla += std::max(largo, int(texto.size()));
        }
        }
    }
    if (plantilla <= aLine.size())
        Imprimir(aLine.mid(plantilla - 1));
    // A piece with control or typography tokens that printed nothing gives no line feed. LineFeed
    // then stays false until Preparar or ClearLine sets it again, and a record being built is left
    // open.
    LineFeed = LineFeed && (!controles || FImprimio);
    if (Pagina)
        Pagina->NewLine(LineFeed);
    else if (Archivo && LineFeed)
        Archivo->Insert();
}

void TPDLine::SendBarCode2OF5ILToPrint(const TPDToken& aToken)
{
    auto* g = EsImpresoraTexto ? nullptr : dynamic_cast<TPrntDestGraphic*>(Pagina);
    const QString valor = aToken.RawValue().trimmed();
    if (!g || valor.isEmpty())
        return;
    ManagedLog().Write(ltTech, QStringLiteral("TPDLine.SendBarCode2OF5ILToPrint"));
    const QPoint p = g->PenPos();
    if (dynamic_cast<TPrntDestPrnt*>(g)) {
        if (QPainter* c = g->Canvas()) {
            c->save();
            c->setPen(Qt::NoPen);
            c->setBrush(Qt::black);
            TCodBar_2OF5IL itf;
            itf.Inicializar(g->BCode_AnchoBarra_Printer(), g->BCode_AltoBarra_Printer(), false, c);
            itf.Dibujar(p.x(), p.y(), valor);
            c->restore();
        }
        // The value is written under the bars, then the pen returns to where the barcode began, as
        // PrintLineEx goes on to print the token's blanks from there.
        g->SetPenPos(QPoint(p.x(), p.y() + g->BCode_AltoBarra_Printer()));
        g->Print_In_Canvas(0, 0, valor);
        g->SetPenPos(p);
        return;
    }
    const QString digitos = Texto2OF5IL(valor, false);
    g->SetCurrentLengthValorImp(int(digitos.size()));
    g->SetBarCodeProperties(AltoBarra);
    TBitmap bmp;
    bmp.Width = g->BCode_width();
    bmp.Height = g->BCode_height();
    const int modulos = int(digitos.size()) * 9 + 9;
    // Whole units per module, at least 1. Ten digits make 99 modules: a bitmap 250 wide gives n =
    // 2, while one 80 wide gives n = 1 and is widened to 99.
    const int n = std::max(1, bmp.Width / std::max(1, modulos));
    bmp.Width = std::max(bmp.Width, modulos * n);
    for (const QRect& r : Barras2OF5IL(digitos, 0, 0, n, bmp.Height))
        bmp.Bars << QRectF(r);
    const int ancho = int(std::lround(g->BCode_LnUnits() * g->BCode_AnchoBarra_Preview()));
    g->ImpCodBar_2OF5IL(bmp, TRect{p.x(), p.y(), p.x() + ancho, p.y() + g->BCode_AltoBarra_Preview()});
    ManagedLog().Write(ltTech, QStringLiteral("POSPRINTING %1 %2").arg(p.x()).arg(p.y()));
    g->SetPenPos(QPoint(p.x(), p.y() + g->BCode_AltoBarra_Preview()));
    g->Print_In_Canvas(0, 0, valor);
    g->SetPenPos(p);
}

void TPDLine::SendBarCode128ToPrint(const TPDToken& aToken)
{
    auto* g = EsImpresoraTexto ? nullptr : dynamic_cast<TPrntDestGraphic*>(Pagina);
    const QString valor = aToken.RawValue().trimmed();
    if (!g || valor.isEmpty())
        return;
    ManagedLog().Write(ltTech, QStringLiteral("TPDLine.SendBarCode128ToPrint"));
    try {
        TSimboloCodBar simbolo;
        simbolo.BarCode = CodBarCode128;
        simbolo.Text = valor;
        TGenCodBar gen;
        std::unique_ptr<TCustomCodBar> reglas = gen.Return_CodBar(QStringLiteral("CODE128"));
        if (!reglas)
            return;
        reglas->SetBarCode(&simbolo);
        reglas->SetCustomSize(true);
        // An AltoBarra of 0 leaves the symbol's height alone; 70 gives round(11.34) + 13 = 24.
        if (AltoBarra > 0)
            simbolo.AltoBarras = int(std::lround(AltoBarra / (70.0 / 3.0) * 96 / 25.4)) + 13;
        TBitmap bmp;
        TRect ajuste;
        reglas->Set_Rules_Values(bmp, ajuste);
        const TBitmap grande = simbolo.Bitmap(bmp.Width + ajuste.Right, bmp.Height + ajuste.Bottom);
        const QPoint p = g->PenPos();
        g->Print_Image_In_Canvas(grande, TRect{p.x() + ajuste.Left, p.y() + ajuste.Top, 0, 0});
    } catch (const Exception& e) {
        // The error is logged and not passed on, so the rest of the line still prints.
        ManagedLog().Write(ltTech, QStringLiteral("TPDLine.SendBarCode128ToPrint - ") + e.Message());
    }
}
