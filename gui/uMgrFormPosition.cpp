#include "gui/uMgrFormPosition.h"

#include "foundation/uQxRadUtils.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace {
const QString kArchivo = QStringLiteral("Form.ini");
}  // namespace

TPosition PosicionDeForm(const QWidget* aForm)
{
    const QVariant v = aForm->property("Position");
    return v.isValid() ? static_cast<TPosition>(v.toInt()) : poDesigned;
}

void SetPosicionDeForm(QWidget* aForm, TPosition aPosition)
{
    aForm->setProperty("Position", static_cast<int>(aPosition));
}

QString TMgrFormPosition::Carpeta() const
{
    QString carpeta = InitialID;
    if (!carpeta.endsWith(u'/'))
        carpeta += u'/';
    return carpeta + QString::fromLatin1(Sender->metaObject()->className()) + u'/';
}

bool TMgrFormPosition::Exists()
{
    return RadUtils()->ReadBool(Carpeta(), kArchivo, SectionId, QStringLiteral("Exists"), ptHKLM);
}

bool TMgrFormPosition::LoadPosition()
{
    const TPosition modo = PosicionDeForm(Sender);
    if ((modo != poDesigned && modo != poDefault) || !Exists())
        return false;
    TRadUtils& rad = *RadUtils();
    const QString carpeta = Carpeta();
    const auto leer = [&](const char* clave, int defecto) {
        return rad.ReadIntDef(carpeta, kArchivo, SectionId, QString::fromLatin1(clave), defecto, ptHKLM);
    };
    const QRect actual = Sender->geometry();
    const int top = leer("Top", actual.top());
    const int left = leer("Left", actual.left());
    const int width = leer("Width", actual.width());
    const int height = leer("Height", actual.height());
    const int estado = leer("WindowState", 0);
    Sender->setGeometry(left, top, width, height);
    Sender->setWindowState(estado == 2 ? Qt::WindowMaximized : estado == 1 ? Qt::WindowMinimized : Qt::WindowNoState);
    return true;
}

void TMgrFormPosition::SavePosition()
{
    TRadUtils& rad = *RadUtils();
    const QString carpeta = Carpeta();
    const Qt::WindowStates estado = Sender->windowState();
    const int valor = estado & Qt::WindowMinimized ? 1 : estado & Qt::WindowMaximized ? 2 : 0;
    rad.WriteInt(carpeta, kArchivo, SectionId, QStringLiteral("WindowState"), valor, ptHKLM);
    rad.WriteBool(carpeta, kArchivo, SectionId, QStringLiteral("Exists"), true, ptHKLM);
    if (valor == 0) {
        const QRect r = Sender->geometry();
        rad.WriteInt(carpeta, kArchivo, SectionId, QStringLiteral("Top"), r.top(), ptHKLM);
        rad.WriteInt(carpeta, kArchivo, SectionId, QStringLiteral("Left"), r.left(), ptHKLM);
        rad.WriteInt(carpeta, kArchivo, SectionId, QStringLiteral("Width"), r.width(), ptHKLM);
        rad.WriteInt(carpeta, kArchivo, SectionId, QStringLiteral("Height"), r.height(), ptHKLM);
    }
}

void TMgrFormPosition::CenterForm()
{
    QScreen* pantalla = Sender->screen() ? Sender->screen() : QGuiApplication::primaryScreen();
    if (!pantalla)
        return;
    const QRect r = pantalla->geometry();
    Sender->move((r.width() - Sender->width()) / 2, (r.height() - Sender->height()) / 2);
}
