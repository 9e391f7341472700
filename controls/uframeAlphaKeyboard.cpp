/*
 * Builds the keys of the full keyboard at fixed design coordinates and gives them the captions,
 * codes and colours that the base frame acts on. The constructor adds the keys, passes them
 * through PrepararTeclas, which calls back into InitButtons, and ends by printing the letters.
 * After that the base class calls in through the page and shift hooks when a key is released. Keys
 * are looked up by object name, so the names tie the layout, the codes and the captions together.
 */
#include "controls/uframeAlphaKeyboard.h"

#include "controls/ShapeJw.h"

namespace {

// The 27 keys whose caption changes with the page: name, letter, symbol.
struct TeclaPagina {
    const char* Nombre;
    const char16_t* Letra;
    const char16_t* Simbolo;
};
// The order is the layout: entries 0 to 9 fill the second row, 10 to 19 the third and 20 to 26 the
// fourth. Spelling counts, case included: "ShpT" is both the name the key is given and the name
// Captions looks up.
const TeclaPagina TeclasPagina[] = {
    {"shpQ", u"Q", u"-"}, {"shpW", u"W", u"/"}, {"shpE", u"E", u":"},  {"shpR", u"R", u";"}, {"ShpT", u"T", u"("},
    {"shpY", u"Y", u")"}, {"shpU", u"U", u"$"}, {"shpI", u"I", u"&"},  {"shpO", u"O", u"@"}, {"shpP", u"P", u"!"},
    {"shpA", u"A", u"?"}, {"shpS", u"S", u"¿"}, {"shpD", u"D", u"¡"},  {"shpF", u"F", u","}, {"shpG", u"G", u"º"},
    {"shpH", u"H", u"ª"}, {"shpJ", u"J", u"{"}, {"shpK", u"K", u"}"},  {"shpL", u"L", u"*"}, {"shpNn", u"Ñ", u"["},
    {"shpZ", u"Z", u"]"}, {"shpX", u"X", u"="}, {"shpC", u"C", u"\\"}, {"shpV", u"V", u"#"}, {"shpB", u"B", u"\""},
    {"shpN", u"N", u"|"}, {"shpM", u"M", u"^"},
};

// Left edges of the ten 42-pixel columns; they lie 46 to 48 pixels apart, which leaves 4 to 6
// pixels between neighbours.
const int Columnas[] = {4, 50, 96, 143, 191, 238, 285, 332, 379, 426};

}  // namespace

TframeAlphaKeyboard::TframeAlphaKeyboard(QWidget* AOwner) : TframeBaseKeyboard(AOwner)
{
    setObjectName(QStringLiteral("frameAlphaKeyboard"));
    resize(581, 243);
    // The base starts at kt_Num. Without this line the first tap on "?123" would switch to
    // kt_AlfaNum and leave the letters where they are.
    FKeyboardType = kt_AlfaNum;
    const QColor digito(Qt::yellow);
    const QColor letra(Qt::white);
    const auto tecla = [&](const char* n, int l, int t, int w, int h, const QString& c, const QColor& color) {
        return AgregarTecla(n, l, t, w, h, c, 19, color);
    };
    static const char* const digitos[] = {"Shape1", "Shape2", "Shape3", "Shape4", "Shape5",
                                          "Shape6", "Shape7", "Shape8", "Shape9", "Shape10"};
    // The digits run 1 to 9 and then 0: i = 0 gives "1", and i = 9 gives 10 % 10 = "0".
    for (int i = 0; i < 10; ++i)
        tecla(digitos[i], Columnas[i], 4, 42, 42, QString::number((i + 1) % 10), digito);
    tecla("shpBackspace", 473, 4, 104, 42, QString(), letra);
    for (int i = 0; i < 10; ++i)
        tecla(TeclasPagina[i].Nombre, Columnas[i], 52, 42, 42, QString(), letra);
    tecla("shpEnter", 473, 52, 104, 92, QStringLiteral("Enter"), QColor(Qt::green));
    for (int i = 10; i < 20; ++i) {
        const bool jkl = i >= 16 && i <= 18;
        tecla(TeclasPagina[i].Nombre, Columnas[i - 10], jkl ? 101 : 100, 42, 42, QString(), letra);
    }
    tecla("shpLeftShift", 4, 148, 42, 42, QString(), letra);
    // The left shift holds column 0, so Z (i = 20) starts in column 1 and M (i = 26) ends in
    // column 7, at x = 332. Columns 8 and 9 are left for "." and the up arrow.
    for (int i = 20; i < 27; ++i)
        tecla(TeclasPagina[i].Nombre, Columnas[i - 19], i >= 25 ? 149 : 148, 42, 42, QString(), letra);
    tecla("ShapeJw16", 379, 149, 42, 42, QStringLiteral("."), letra);
    tecla("shpUp", 426, 148, 42, 42, QString(), letra);
    tecla("shpRightShift", 473, 149, 104, 42, QString(), letra);
    tecla("shpAlfaNumericLeft", 4, 196, 88, 42, QStringLiteral("?123"), letra);
    tecla("shpSpace", 96, 196, 278, 42, QString(), letra);
    tecla("shpLeft", 379, 196, 42, 42, QString(), letra);
    tecla("shpDown", 426, 196, 42, 42, QString(), letra);
    tecla("shpRight", 473, 196, 42, 42, QString(), letra);
    tecla("shpHide", 521, 196, 56, 42, QString(), letra);
    tecla("shpAccept", 96, 196, 89, 42, QStringLiteral("Aceptar"), letra)->SetColorNormal(QColor(118, 152, 103));
    tecla("shpCancel", 285, 196, 89, 42, QStringLiteral("Cancelar"), letra)->SetColorNormal(QColor(141, 81, 81));
    // Accept (96 to 185) and cancel (285 to 374) lie on the space bar's strip, 96 to 374, so they
    // start hidden. Being hidden explicitly, they stay so when the frame is shown.
    Tecla(QStringLiteral("shpAccept"))->hide();
    Tecla(QStringLiteral("shpCancel"))->hide();
    // Must follow the last key: it wires the keys that exist at this moment.
    PrepararTeclas();
    Captions(true);
}

// Both shift keys carry the same code, so either one toggles the single latch. Every name here
// must have been added by the constructor, because the result of Tecla is used without a null
// test.
void TframeAlphaKeyboard::InitButtons()
{
    const std::pair<const char*, int> codigos[] = {
        {"shpUp", ctArriba},           {"shpDown", ctAbajo},
        {"shpRight", ctDerecha},       {"shpLeft", ctIzquierda},
        {"shpBackspace", ctRetroceso}, {"shpEnter", ctEnter},
        {"shpLeftShift", ctShift},     {"shpRightShift", ctShift},
        {"shpSpace", ctEspacio},       {"shpAlfaNumericLeft", ctCambioPagina},
        {"shpHide", ctOcultar},        {"shpAccept", ctAceptar},
        {"shpCancel", ctCancelar},
    };
    for (const auto& [nombre, codigo] : codigos)
        Tecla(QString::fromLatin1(nombre))->SetTag(codigo);
}

// AccionTecla types a key's caption, so changing the caption also changes what is sent: "shpQ"
// types q on the letters page and "-" on the symbols page. The digits and "." are not touched and
// work the same on both. The page key shows the page it leads to, not the current one.
void TframeAlphaKeyboard::Captions(bool aLetras)
{
    Tecla(QStringLiteral("shpAlfaNumericLeft"))->SetCaption(aLetras ? QStringLiteral("?123") : QStringLiteral("ABC"));
    // The letters are printed in capitals, as on a physical keyboard; the shift decides the case they type.
    for (const TeclaPagina& t : TeclasPagina)
        Tecla(QString::fromLatin1(t.Nombre))->SetCaption(QString::fromUtf16(aLetras ? t.Letra : t.Simbolo));
    Tecla(QStringLiteral("shpAccept"))->SetCaption(QStringLiteral("Aceptar"));
}

void TframeAlphaKeyboard::ShowAlphaKeys() { Captions(true); }

void TframeAlphaKeyboard::ShowSymbolKeys() { Captions(false); }

void TframeAlphaKeyboard::ShiftStateChanged(bool State)
{
    // The unlatched colour is read from the page key, whose normal colour this class leaves as
    // AgregarTecla set it. All three states get the same colour, so a latched shift stays dark red
    // under the pointer and while pressed.
    const QColor color = State ? QColor(128, 0, 0) : Tecla(QStringLiteral("shpAlfaNumericLeft"))->ColorNormal();
    for (const char* n : {"shpLeftShift", "shpRightShift"}) {
        TShapeJw* t = Tecla(QString::fromLatin1(n));
        t->SetColorHot(color);
        t->SetColorPressed(color);
        t->SetColorNormal(color);
    }
}

void TframeAlphaKeyboard::SetShowAcceptAction(bool Value)
{
    FShowAcceptAction = Value;
    TShapeJw* aceptar = Tecla(QStringLiteral("shpAccept"));
    aceptar->setVisible(Value);
    if (!Value)
        return;
    TShapeJw* cambio = Tecla(QStringLiteral("shpAlfaNumericLeft"));
    cambio->resize(Tecla(QStringLiteral("shpLeftShift"))->width(), cambio->height());
    TShapeJw* espacio = Tecla(QStringLiteral("shpSpace"));
    const TShapeJw* c = Tecla(QStringLiteral("shpC"));
    const TShapeJw* b = Tecla(QStringLiteral("shpB"));
    // The edges come from the C and B keys as they stand now, so this follows a widened layout
    // too. At design size C starts at 143 and B ends at 280, which makes the bar 137 wide.
    espacio->setGeometry(c->x(), espacio->y(), b->x() + b->width() - c->x(), espacio->height());
}

void TframeAlphaKeyboard::SetShowCancelAction(bool Value)
{
    FShowCancelAction = Value;
    Tecla(QStringLiteral("shpCancel"))->setVisible(Value);
    if (!Value)
        return;
    TShapeJw* espacio = Tecla(QStringLiteral("shpSpace"));
    const TShapeJw* x = Tecla(QStringLiteral("shpX"));
    const TShapeJw* b = Tecla(QStringLiteral("shpB"));
    // Only the width changes. At design size, with the bar still starting at 96 like X, it becomes
    // 280 - 96 = 184 and ends 5 pixels before the cancel key at 285.
    espacio->resize(b->x() + b->width() - x->x(), espacio->height());
}
