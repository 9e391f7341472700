/*
 * Lays out the keypad from a table and assigns codes to its three special keys, leaving the digits
 * and "." to type their captions. The constructor adds the keys and then calls PrepararTeclas,
 * which runs InitButtons. ChangeSize replaces the proportional widening of the base, so
 * DisponerTeclas is not reached from it and the keys stay where the table puts them.
 */
#include "controls/uframeNumericKeyboard.h"

#include "controls/ShapeJw.h"

TframeNumericKeyboard::TframeNumericKeyboard(QWidget* AOwner) : TframeBaseKeyboard(AOwner)
{
    setObjectName(QStringLiteral("frameNumericKeyboard"));
    resize(402, 242);
    const QColor digito(Qt::yellow);
    const QColor otro(Qt::white);
    // This local type hides the member function Tecla inside the constructor; InitButtons, outside
    // its scope, calls the function.
    struct Tecla {
        const char* Nombre;
        int Left, Top, Width, Height;
        const char* Caption;
        int Fuente;
        QColor Color;
    };
    // Enter is 115 high to span two rows: 62 + 115 = 177, the lower edge of the row at 123.
    const Tecla teclas[] = {
        {"Shape7", 4, 2, 93, 54, "7", 32, digito},      {"Shape8", 103, 2, 93, 54, "8", 32, digito},
        {"Shape9", 203, 2, 93, 54, "9", 32, digito},    {"shpBackspace", 303, 2, 93, 54, "", 17, otro},
        {"Shape4", 3, 62, 93, 54, "4", 32, digito},     {"Shape5", 103, 62, 93, 54, "5", 32, digito},
        {"Shape6", 203, 62, 93, 54, "6", 32, digito},   {"shpEnter", 303, 62, 93, 115, "Enter", 32, QColor(Qt::green)},
        {"Shape1", 3, 123, 93, 54, "1", 32, digito},    {"Shape2", 103, 123, 93, 54, "2", 32, digito},
        {"Shape3", 203, 123, 93, 54, "3", 32, digito},  {"Shape10", 3, 184, 192, 54, "0", 32, digito},
        {"ShapeJw16", 203, 184, 93, 54, ".", 32, otro}, {"shpHide", 303, 184, 93, 54, "", 17, otro},
    };
    for (const Tecla& t : teclas)
        AgregarTecla(t.Nombre, t.Left, t.Top, t.Width, t.Height, QString::fromUtf8(t.Caption), t.Fuente, t.Color);
    PrepararTeclas();
}

void TframeNumericKeyboard::InitButtons()
{
    Tecla(QStringLiteral("shpBackspace"))->SetTag(ctRetroceso);
    Tecla(QStringLiteral("shpEnter"))->SetTag(ctEnter);
    Tecla(QStringLiteral("shpHide"))->SetTag(ctOcultar);
}

void TframeNumericKeyboard::ChangeSize(const QRect& ContainerRect, double WidthProportion, double HeightProportion)
{
    (void)ContainerRect;
    (void)WidthProportion;
    (void)HeightProportion;
    // The group may still be as wide as another keyboard left it, and the panel has just stretched
    // this frame to fill it, so both are brought back to 402.
    if (parentWidget())
        parentWidget()->resize(402, parentWidget()->height());
    resize(402, height());
}
