#include "controls/uAlphaNumericScrollbar.h"

#include "controls/uColoresTactiles.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

std::function<QSize()>& TamanoPantalla()
{
    static std::function<QSize()> f;
    return f;
}

QSize Pantalla()
{
    if (TamanoPantalla())
        return TamanoPantalla()();
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().size() : QSize(1024, 768);
}

// The inner box: it paints the letters and reports the pointer.
class TTiraLetras : public QWidget {
public:
    std::function<void(QPainter&)> Pintar;
    std::function<void(QEvent::Type, QPoint)> Raton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (Pintar)
            Pintar(p);
    }
    void mousePressEvent(QMouseEvent* e) override { Avisar(e); }
    void mouseMoveEvent(QMouseEvent* e) override { Avisar(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Avisar(e); }

private:
    void Avisar(QMouseEvent* e)
    {
        if (Raton)
            Raton(e->type(), e->position().toPoint());
        e->accept();
    }
};

}  // namespace

void TAlphaNumericScrollbar::SetTamanoPantalla(std::function<QSize()> aTamano)
{
    TamanoPantalla() = std::move(aTamano);
}

TAlphaNumericScrollbar::TAlphaNumericScrollbar()
{
    const QSize pantalla = Pantalla();
    FMedidas = MedidasLetras(pantalla.width(), pantalla.height());
    FOuterContainer = new QFrame();
    FOuterContainer->setObjectName(QStringLiteral("FOuterContainer"));
    FOuterContainer->setAttribute(Qt::WA_TranslucentBackground);
    auto tira = new TTiraLetras();
    tira->setParent(FOuterContainer);
    tira->setObjectName(QStringLiteral("FContainer"));
    tira->setMouseTracking(false);
    tira->Pintar = [this](QPainter& p) { Dibujar(p); };
    tira->Raton = [this](QEvent::Type t, QPoint p) {
        if (t == QEvent::MouseButtonPress) {
            FSeleccionando = true;
            Elegir(p.y());
        } else if (t == QEvent::MouseMove) {
            if (!FSeleccionando)
                return;
            Elegir(p.y());
            if (!FContainer->rect().contains(p)) {
                FSeleccionando = false;
                FPreviousChar = QLatin1Char('1');
                FContainer->update();
            }
        } else if (t == QEvent::MouseButtonRelease) {
            FSeleccionando = false;
        }
    };
    FContainer = tira;
    FOuterContainer->installEventFilter(this);
    HideFocus();
}

TAlphaNumericScrollbar::~TAlphaNumericScrollbar()
{
    // The boxes belong to their parent control and no longer call on the bar; a bar never placed frees its own.
    if (auto tira = static_cast<TTiraLetras*>(FContainer.data())) {
        tira->Pintar = nullptr;
        tira->Raton = nullptr;
    }
    if (FOuterContainer && !FOuterContainer->parent())
        delete FOuterContainer.data();
    else if (FOuterContainer && FOuterContainer->parentWidget())
        FOuterContainer->parentWidget()->removeEventFilter(this);
}

void TAlphaNumericScrollbar::SetParent(QWidget* aParent)
{
    if (!FOuterContainer)
        return;
    if (QWidget* antes = FOuterContainer->parentWidget())
        antes->removeEventFilter(this);
    FOuterContainer->setParent(aParent);
    if (aParent) {
        aParent->installEventFilter(this);
        FOuterContainer->show();
    }
    Acomodar();
}

bool TAlphaNumericScrollbar::Visible() const { return FOuterContainer && FOuterContainer->isVisible(); }

void TAlphaNumericScrollbar::SetVisible(bool v)
{
    if (FOuterContainer)
        FOuterContainer->setVisible(v);
}

void TAlphaNumericScrollbar::ClearFilter()
{
    FPreviousChar = QLatin1Char('1');
    if (FContainer)
        FContainer->update();
}

void TAlphaNumericScrollbar::ShowFocus()
{
    FFoco = true;
    if (FOuterContainer)
        FOuterContainer->setStyleSheet(QStringLiteral("QFrame#FOuterContainer { border: 3px solid %1; }")
                                           .arg(ColorTactil(clTactilSeleccion).name()));
}

void TAlphaNumericScrollbar::HideFocus()
{
    FFoco = false;
    if (FOuterContainer)
        FOuterContainer->setStyleSheet(QStringLiteral("QFrame#FOuterContainer { border: none; }"));
}

bool TAlphaNumericScrollbar::eventFilter(QObject* aObjeto, QEvent* aEvento)
{
    if (aEvento->type() == QEvent::Resize && FOuterContainer &&
        (aObjeto == FOuterContainer->parentWidget() || aObjeto == FOuterContainer))
        Acomodar();
    return QObject::eventFilter(aObjeto, aEvento);
}

void TAlphaNumericScrollbar::Acomodar()
{
    if (!FOuterContainer || !FContainer)
        return;
    if (QWidget* padre = FOuterContainer->parentWidget()) {
        // Aligned right, one pixel off the top and the bottom.
        const QRect r = padre->contentsRect();
        const QRect destino(r.right() + 1 - FMedidas.Ancho, r.top() + 1, FMedidas.Ancho, r.height() - 2);
        if (FOuterContainer->geometry() != destino)
            FOuterContainer->setGeometry(destino);
    }
    const QRect interior = FOuterContainer->rect().adjusted(3, FMedidas.MargenSuperior, -3, -3);
    if (FContainer->geometry() != interior)
        FContainer->setGeometry(interior);
}

void TAlphaNumericScrollbar::Elegir(int y)
{
    if (!FOnItemClickEvent)
        return;
    const QChar letra = LetraEn(y, FMedidas.Separacion);
    if (letra == FPreviousChar)
        return;
    FPreviousChar = letra;
    FOnItemClickEvent(QString(letra));
    if (FContainer)
        FContainer->update();
}

void TAlphaNumericScrollbar::Dibujar(QPainter& p)
{
    p.setRenderHint(QPainter::TextAntialiasing);
    const QSize pantalla = Pantalla();
    const auto h = [&](int v) { return EscalaHorizontal(v, pantalla.width()); };
    const auto v = [&](int x) { return EscalaVertical(x, pantalla.height()); };
    const int w = FContainer->width() / 2;
    for (char16_t c = u'A'; c <= u'Z'; ++c) {
        const int y = (c - u'A') * FMedidas.Separacion;
        const bool resaltada = QChar(c) == FPreviousChar;
        QFont f(QString::fromLatin1(FuenteTactil));
        f.setPixelSize(std::max(1, resaltada ? FMedidas.FuenteResaltada : FMedidas.FuenteNormal));
        f.setBold(resaltada);
        p.setFont(f);
        const QString texto(c);
        const int ancho = p.fontMetrics().horizontalAdvance(texto);
        const auto escribir = [&](int x, int top, const QColor& color) {
            p.setPen(color);
            p.drawText(QRect(x - ancho / 2, top, ancho + 2, f.pixelSize() + 4), Qt::AlignHCenter | Qt::AlignTop, texto);
        };
        if (resaltada) {
            escribir(w + h(13), y - v(3), Qt::black);
            escribir(w + h(12), y - v(5), ColorTactil(clTactilSeleccion));
        } else {
            escribir(w - h(13), y + v(2), Qt::black);
            escribir(w - h(14), y, Qt::white);
        }
    }
}
