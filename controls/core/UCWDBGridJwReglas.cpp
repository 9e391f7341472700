/*
 * Decides what the data grid does with keys, hints, sorting and cell editors, from values the
 * caller hands in. ReglaNumericaGrilla builds the text a key would produce and lets
 * DecimalesCabenGrilla judge it before anything reaches the cell. OrdenarSql works on lexer
 * tokens, not on raw text. TBusquedaPickList is the one part that keeps state between calls: the
 * typed text and the time of its last character.
 */
#include "controls/core/UCWDBGridJwReglas.h"

#include "controls/core/UCWNumEditReglas.h"
#include "controls/core/UEZelvoControl.h"
#include "platform/db/SqlLexer.h"

bool DecimalesCabenGrilla(const QString& aCandidato, const QString& aFormato, QChar aDecimal)
{
    if (aFormato.isEmpty())
        return true;
    // The format is written with "." whatever the locale, while the candidate is split at
    // aDecimal. With "000.00" and a decimal comma, "-123,45" fits and "1234" does not.
    const int puntoFormato = aFormato.indexOf(u'.');
    const int enterosFormato = puntoFormato < 0 ? int(aFormato.size()) : puntoFormato;
    const int decimalesFormato = puntoFormato < 0 ? 0 : int(aFormato.size()) - puntoFormato - 1;
    const int punto = aCandidato.indexOf(aDecimal);
    int enteros = punto < 0 ? int(aCandidato.size()) : punto;
    const int decimales = punto < 0 ? 0 : int(aCandidato.size()) - punto - 1;
    if (aCandidato.contains(u'-') || aCandidato.contains(u'+'))
        --enteros;
    return enteros <= enterosFormato && decimales <= decimalesFormato;
}

TTeclaCelda ReglaNumericaGrilla(QChar aTecla, const TEstadoCeldaNumerica& e, const TFormatSettings& fs)
{
    TTeclaCelda r;
    const QChar decimal = fs.DecimalSeparator;
    if (aTecla == QChar(0x16)) {
        const QString candidato = TextoCandidato(e.Texto, e.SelStart, e.SelLength, e.Portapapeles);
        // The character check comes before the size check: a foreign character raises the error,
        // while a number too long for the format is only refused.
        for (const QChar c : candidato)
            if (!e.Validos.isEmpty() && !e.Validos.contains(c))
                throw EZelvoControl(165, QStringLiteral("El valor ingresado %1 no es de tipo numérico").arg(candidato),
                                    candidato);
        r.Aceptada = DecimalesCabenGrilla(candidato, e.Formato, decimal);
        return r;
    }
    if (aTecla >= u'0' && aTecla <= u'9') {
        r.Aceptada = DecimalesCabenGrilla(TextoCandidato(e.Texto, e.SelStart, e.SelLength, aTecla), e.Formato, decimal);
        return r;
    }
    if (aTecla == u'-' || aTecla == u'+') {
        // With the whole text selected the sign simply replaces it. An empty text is left to the
        // toggle below, which produces the sign alone and puts the caret at 1.
        if (e.SelStart == 0 && e.SelLength >= e.Texto.size() && !e.Texto.isEmpty()) {
            r.Aceptada = true;
            return r;
        }
        const bool conSigno = e.Texto.contains(u'-') || e.Texto.contains(u'+');
        // A signed text loses its first character whichever sign is typed: "-12" becomes "12" for
        // both "-" and "+", and "12" becomes "-12" for "-".
        const QString candidato = conSigno ? e.Texto.mid(1) : aTecla + e.Texto;
        if (DecimalesCabenGrilla(candidato, e.Formato, decimal)) {
            // Aceptada stays false, because the key must not also be typed; NuevoTexto alone
            // carries the change. If the candidate does not fit, both stay unset and the key is
            // refused.
            r.NuevoTexto = candidato;
            r.Cursor = e.Cursor == 0 && !conSigno ? 1 : int(e.Texto.size());
        }
        return r;
    }
    if (aTecla == decimal) {
        // A separator needs a decimal part in the format and may occur just once in the text.
        r.Aceptada = e.Formato.contains(u'.') && !e.Texto.contains(decimal);
        return r;
    }
    r.Aceptada = true;
    return r;
}

QString PreguntaBorrarFilas(int aSeleccionadas)
{
    return aSeleccionadas < 2 ? QStringLiteral("El registro será borrado, ¿confirma?")
                              : QStringLiteral("¿Los registros seleccionados serán borrados ¿Confirma?");
}

QStringList LlenaColHint(const QString& aHint)
{
    QString texto = aHint;
    // CR LF has to be replaced first; a lone CR replaced before it would turn each pair into two
    // line ends.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // One final line end closes the last line without opening another, so "a\n" is one line and
    // "a\n\n" is two.
    if (texto.endsWith(u'\n'))
        texto.chop(1);
    return texto.isEmpty() ? QStringList() : texto.split(u'\n');
}

QString HintDeColumna(const QStringList& aLineas, int aColumna) { return aLineas.value(aColumna); }

bool SiguienteOrdenDescendente(bool aDescendente, bool aEsTabla) { return aEsTabla ? false : !aDescendente; }

QString OrdenarSql(const QString& aSql, const QString& aCampo, bool aDescendente)
{
    const QList<db::Token> tokens = db::Tokenize(aSql);
    // nivel is the parenthesis depth, so the ORDER BY of a subquery is passed over. corte is the
    // token index of the last top-level ORDER BY, or -1 when there is none.
    int nivel = 0, corte = -1;
    for (int i = 0; i < tokens.size(); ++i) {
        const db::Token& t = tokens[i];
        if (t.IsSymbol(u'('))
            ++nivel;
        else if (t.IsSymbol(u')'))
            --nivel;
        else if (nivel == 0 && t.IsWord("ORDER")) {
            int j = i + 1;
            while (j < tokens.size() && tokens[j].Is(db::TokenKind::Space))
                ++j;
            if (j < tokens.size() && tokens[j].IsWord("BY"))
                corte = i;
        }
    }
    // Blanks and comments at the end go too: a trailing line comment would swallow the new clause.
    int fin = corte < 0 ? int(tokens.size()) : corte;
    while (fin > 0 && tokens[fin - 1].Is(db::TokenKind::Space))
        --fin;
    QString base;
    for (int i = 0; i < fin; ++i)
        base += tokens[i].Text;
    // Everything from the old clause on is gone by now. "Select * From T Order By A" sorted by B
    // descending becomes "Select * From T Order By B DESC". aCampo goes in as given, so a name
    // that needs quoting must arrive quoted.
    return base + QStringLiteral(" Order By ") + aCampo +
           (aDescendente ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
}

// The order of the tests is the precedence: an explicit ellipsis button wins over everything, and
// a lookup field returns either way, so its pick list items are not looked at.
TEditStyle EstiloEditor(const TColumnaEditor& c)
{
    if (c.BotonElipsis)
        return esEllipsis;
    if (!c.BotonAutomatico || !c.HayCampo)
        return esSimple;
    if (c.CampoLookup)
        return c.ClaveModificable && !c.SoloLecturaFijada && c.GrillaEscribible ? esDataList : esSimple;
    if (c.ItemsPickList > 0 && !c.ColumnaSoloLectura)
        return esPickList;
    return c.CampoReferencia ? esEllipsis : esSimple;
}

bool SaleDelEditor(TTeclaBorde aTecla, bool aCtrl, int SelStart, int SelLength, int aLargoTexto)
{
    const int fin = SelStart + SelLength;
    switch (aTecla) {
    case TTeclaBorde::Izquierda:
        // The left end means the caret at 0 without a selection, or the whole text selected. With
        // 5 characters and the first 3 selected, Left stays in the editor.
        return aCtrl || (SelStart == 0 && (fin == 0 || fin == aLargoTexto));
    case TTeclaBorde::Derecha:
        // A selection that merely reaches the end, such as 2..5 of 5, keeps Right in the editor
        // too.
        return aCtrl || ((SelStart == 0 || SelLength == 0) && fin == aLargoTexto);
    case TTeclaBorde::MasTeclado:
    case TTeclaBorde::MenosTeclado:
        return true;
    }
    return false;
}

QString TBusquedaPickList::Tecla(QChar aTecla, qint64 aAhoraMs)
{
    const ushort k = aTecla.unicode();
    if (k == 8 || k == 27) {
        FTexto.clear();
        return FTexto;
    }
    if (k < 32 || k > 255)
        return FTexto;
    // -1 means no character has come yet, so aAhoraMs must not be negative. "a" at 1000 and "b" at
    // 3000 give "ab"; "c" at 5001 starts again as "c".
    if (FUltima < 0 || aAhoraMs - FUltima > 2000)
        FTexto.clear();
    // Renewed even when the text is full and the character is dropped, so continued typing keeps
    // the old text alive.
    FUltima = aAhoraMs;
    if (FTexto.size() < 32)
        FTexto += aTecla;
    return FTexto;
}

// 0 pixels give 200 ms, 10 give 50, and from 14 on qMax holds the result at 0.
int IntervaloDesplazamientoLista(int aDistancia) { return qMax(0, 200 - 15 * aDistancia); }
