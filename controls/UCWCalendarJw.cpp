#include "controls/UCWCalendarJw.h"

#include "controls/uControlesEntorno.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

TCalendarJw::TCalendarJw(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    FColor = palette().color(QPalette::Base);
    FGrayTextColor = palette().color(QPalette::Disabled, QPalette::Text);
    FHeadingColor = palette().color(QPalette::Button);
    FHeadingFont = font();
    FOptions =
        jwoIntegralSize | jwoShowHeadings | jwoDefaultDrawing | jwoDrawGridLines | jwoDrawSelected | jwoDrawFocused;
    FCalendarDate = Hoy();
    SelectDateCell();
}

void TCalendarJw::SetCalendarDate(TDateTime v)
{
    if (v == FCalendarDate)
        return;
    FCalendarDate = v;
    SelectDateCell();
    update();
    Change();
}

void TCalendarJw::SetDatePart(int aParte, int aValor)
{
    if (const std::optional<TDateTime> f = CambiarParteFecha(FCalendarDate, aParte, aValor))
        SetCalendarDate(*f);
}

void TCalendarJw::SelectDateCell()
{
    CeldaDeFecha(FCalendarDate, FStartOfWeek, FCol, FRow);
    update();
}

void TCalendarJw::Change()
{
    if (OnChange)
        OnChange(this);
}

void TCalendarJw::SetAlignment(TCalendarAlignmentJw v)
{
    if (v != FAlignment) {
        FAlignment = v;
        update();
    }
}

void TCalendarJw::SetGrayTextColor(const QColor& v)
{
    if (v != FGrayTextColor) {
        FGrayTextColor = v;
        update();
    }
}

void TCalendarJw::SetHeadingColor(const QColor& v)
{
    if (v != FHeadingColor) {
        FHeadingColor = v;
        update();
    }
}

void TCalendarJw::SetColor(const QColor& v)
{
    if (v != FColor) {
        FColor = v;
        update();
    }
}

void TCalendarJw::SetHeadingFont(const QFont& v)
{
    FHeadingFont = v;
    FOptions |= jwoUseHeadingFont;
    update();
}

void TCalendarJw::SetHeadingFontColor(const QColor& v)
{
    FHeadingFontColor = v;
    FOptions |= jwoUseHeadingFont;
    update();
}

void TCalendarJw::SetHeadingStyle(TDayStyleJw v)
{
    if (v != FHeadingStyle) {
        FHeadingStyle = v;
        update();
    }
}

void TCalendarJw::SetOptions(TCalendarOptionJws v)
{
    if (v.testFlag(jwoSelectAllDates))
        v |= jwoDrawAllDates;
    if (v == FOptions)
        return;
    if (!v.testFlag(jwoUseHeadingFont))
        FHeadingFont = font();
    FOptions = v;
    update();
}

void TCalendarJw::SetStartOfWeek(TDayOfWeekJw v)
{
    FStartOfWeek = v;
    SelectDateCell();
}

void TCalendarJw::SetBorderStyle(bool aSingle)
{
    FBorde = aSingle;
    update();
}

int TCalendarJw::Lineas() const { return FOptions.testFlag(jwoDrawGridLines) ? 1 : 0; }

TMedidasCalendario TCalendarJw::Medidas() const
{
    const int marco = 2 * MarcoBorde();
    const int alto = AltoEncabezado(FOptions.testFlag(jwoShowHeadings), QFontInfo(FHeadingFont).pixelSize(), Lineas());
    return MedidasCalendario(width() - marco, height() - marco, alto, Lineas());
}

QRect TCalendarJw::CellRect(int ACol, int ARow) const
{
    const TMedidasCalendario m = Medidas();
    const int l = Lineas(), b = MarcoBorde();
    const int x = b + ACol * (m.AnchoColumna + l);
    const int w = m.AnchoColumna + (ACol == 6 ? m.ExtraUltimaColumna : 0);
    const int altoEnc = qMax(0, m.AltoEncabezado);
    if (ARow == 0)
        return {x, b, w, altoEnc};
    const int y = b + altoEnc + l + (ARow - 1) * (m.AltoFila + l);
    return {x, y, w, m.AltoFila + (ARow == 6 ? m.ExtraUltimaFila : 0)};
}

bool TCalendarJw::ClientToCell(const QPoint& Point, int& ACol, int& ARow) const
{
    ACol = ARow = -1;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            if (CellRect(c, r).contains(Point)) {
                ACol = c;
                ARow = r;
                return true;
            }
    return false;
}

bool TCalendarJw::SelectCell(int ACol, int ARow)
{
    if (FOptions.testFlag(jwoReadOnly) || ARow < 1 || ARow > 6 || ACol < 0 || ACol > 6)
        return false;
    const TDateTime fecha = CellDate(ACol, ARow);
    bool puede = FOptions.testFlag(jwoSelectAllDates) || MonthOf(fecha) == Month();
    if (puede && OnSelectDate)
        OnSelectDate(this, fecha, puede);
    return puede;
}

QSize TCalendarJw::sizeHint() const
{
    const int alto =
        qMax(0, AltoEncabezado(FOptions.testFlag(jwoShowHeadings), QFontInfo(FHeadingFont).pixelSize(), Lineas()));
    const int fila = fontMetrics().height() + 4;
    return {7 * 25 + 6 * Lineas() + 2 * MarcoBorde(), alto + 6 * (fila + Lineas()) + 2 * MarcoBorde()};
}

void TCalendarJw::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (!FOptions.testFlag(jwoIntegralSize))
        return;
    const int marco = 2 * MarcoBorde();
    const int alto = AltoEncabezado(FOptions.testFlag(jwoShowHeadings), QFontInfo(FHeadingFont).pixelSize(), Lineas());
    const QSize ajustado = TamanoIntegral(size(), QSize(marco, marco), alto, Lineas());
    if (ajustado != size() && ajustado.isValid())
        resize(ajustado);
}

void TCalendarJw::DrawCell(QPainter& p, int ACol, int ARow, const QRect& ARect, TGridDrawState AState)
{
    const bool fijo = AState.testFlag(gdFixed);
    const TDateTime fecha = fijo ? 0 : CellDate(ACol, ARow);
    const bool delMes = fijo || MonthOf(fecha) == Month();
    QFont fuente = fijo ? FHeadingFont : font();
    QColor colorFuente = palette().color(QPalette::Text);
    if (!fijo && !delMes && FOptions.testFlag(jwoDrawAllDates))
        colorFuente = FGrayTextColor;
    QColor fondo = FColor;
    if (AState.testFlag(gdSelected) && FOptions.testFlag(jwoDrawSelected)) {
        fondo = palette().color(QPalette::Highlight);
        colorFuente = palette().color(QPalette::HighlightedText);
    } else if (fijo) {
        fondo = FHeadingColor;
        colorFuente = FOptions.testFlag(jwoUseHeadingFont) && FHeadingFontColor.isValid()
                          ? FHeadingFontColor
                          : palette().color(QPalette::ButtonText);
    }
    if (!fijo && OnSelectColor)
        OnSelectColor(this, AState, fecha, fondo, colorFuente);
    p.fillRect(ARect, fondo);
    p.setFont(fuente);
    p.setPen(colorFuente);
    if (FOptions.testFlag(jwoDefaultDrawing)) {
        if (fijo) {
            p.drawText(ARect, Qt::AlignCenter, NombreDiaColumna(ACol, FStartOfWeek, FHeadingStyle));
        } else if (delMes || FOptions.testFlag(jwoDrawAllDates)) {
            const QString texto = QString::number(DayOf(fecha));
            const int m = qMax(1, int(QFontInfo(fuente).pixelSize() * 0.2));
            const QRect r = ARect.adjusted(m + 1, m, -m - 1, 0);
            switch (FAlignment) {
            case jwaTopLeft:
                p.drawText(r, Qt::AlignLeft | Qt::AlignTop, texto);
                break;
            case jwaTopCenter:
                p.drawText(ARect.adjusted(0, m, 0, 0), Qt::AlignHCenter | Qt::AlignTop, texto);
                break;
            case jwaTopRight:
                p.drawText(r, Qt::AlignRight | Qt::AlignTop, texto);
                break;
            case jwaCenter:
                p.drawText(ARect, Qt::AlignCenter, texto);
                break;
            }
        }
    }
    if (fijo) {
        if (OnDrawHeading)
            OnDrawHeading(this, ARect, TDayOfWeekJw((int(FStartOfWeek) + ACol) % 7));
    } else if (OnDrawDate) {
        OnDrawDate(this, AState, ARect, fecha);
    }
    if (AState.testFlag(gdFocused) && FOptions.testFlag(jwoDrawFocused)) {
        QPen pen(QColor(255 - fondo.red(), 255 - fondo.green(), 255 - fondo.blue()), 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(ARect.adjusted(0, 0, -1, -1));
    }
}

void TCalendarJw::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int l = Lineas();
    p.fillRect(rect(), l ? palette().color(QPalette::Mid) : FColor);
    for (int r = 0; r < 7; ++r) {
        if (r == 0 && !FOptions.testFlag(jwoShowHeadings))
            continue;
        for (int c = 0; c < 7; ++c) {
            TGridDrawState estado;
            if (r == 0)
                estado |= gdFixed;
            else if (c == FCol && r == FRow) {
                estado |= gdSelected;
                if (hasFocus())
                    estado |= gdFocused;
            }
            DrawCell(p, c, r, CellRect(c, r), estado);
        }
    }
    if (FBorde) {
        p.setPen(palette().color(QPalette::Shadow));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TCalendarJw::Click()
{
    if (OnClick)
        OnClick(this);
    const TDateTime fecha = CellDate(FCol, FRow);
    if (fecha == FCalendarDate)
        return;
    if (MonthOf(fecha) == Month() && YearOf(fecha) == Year()) {
        FCalendarDate = fecha;
        update();
        Change();
    } else {
        SetCalendarDate(fecha);
    }
}

void TCalendarJw::MoverCelda(int aCol, int aRow)
{
    if (aCol < 0 || aCol > 6 || aRow < 1 || aRow > 6 || (aCol == FCol && aRow == FRow))
        return;
    if (!SelectCell(aCol, aRow))
        return;
    FCol = aCol;
    FRow = aRow;
    update();
    Click();
}

void TCalendarJw::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Left:
        if (FCol == 0)
            Yesterday();
        else
            MoverCelda(FCol - 1, FRow);
        return;
    case Qt::Key_Right:
        if (FCol == 6)
            Tomorrow();
        else
            MoverCelda(FCol + 1, FRow);
        return;
    case Qt::Key_Up:
        MoverCelda(FCol, FRow - 1);
        return;
    case Qt::Key_Down:
        MoverCelda(FCol, FRow + 1);
        return;
    case Qt::Key_Home:
        MoverCelda(0, FRow);
        return;
    case Qt::Key_End:
        MoverCelda(6, FRow);
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

void TCalendarJw::mousePressEvent(QMouseEvent* e)
{
    FPulsado = false;
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    setFocus(Qt::MouseFocusReason);
    int c = 0, r = 0;
    if (!ClientToCell(e->position().toPoint(), c, r))
        return;
    if (SelectCell(c, r)) {
        FCol = c;
        FRow = r;
        update();
        FPulsado = true;
    } else if (FOptions.testFlag(jwoReadOnly)) {
        FPulsado = true;
    }
}

void TCalendarJw::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    if (!FPulsado)
        return;
    FPulsado = false;
    if (FOptions.testFlag(jwoReadOnly)) {
        if (OnClick)
            OnClick(this);
        return;
    }
    Click();
}

void TCalendarJw::mouseDoubleClickEvent(QMouseEvent* e)
{
    int c = 0, r = 0;
    if (e->button() != Qt::LeftButton || !ClientToCell(e->position().toPoint(), c, r))
        return;
    if (SelectCell(c, r) || FOptions.testFlag(jwoReadOnly)) {
        if (OnDblClick)
            OnDblClick(this);
    }
}

void TCalendarJw::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange && !FOptions.testFlag(jwoUseHeadingFont))
        FHeadingFont = font();
}
