/*
 * Builds the whole splash in its constructor: a picture label stretched over the fixed 309 by 87
 * window, with the caption label created after it and so drawn on top.
 */
#include "gui/ufrmKolvySplash.h"

#include "environment/uInicializacion.h"
#include "foundation/uLogueoJW.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

TfrmKolvySplash::TfrmKolvySplash(QWidget* AOwner) : QWidget(AOwner, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmKolvySplash"));
    setFixedSize(309, 87);
    FImgSplash = new QLabel(this);
    FImgSplash->setObjectName(QStringLiteral("ImgSplash"));
    FImgSplash->setGeometry(0, 0, 309, 87);
    FImgSplash->setScaledContents(true);
    FlblIniciando = new QLabel(QStringLiteral("Iniciando proceso..."), this);
    FlblIniciando->setObjectName(QStringLiteral("lblIniciando"));
    FlblIniciando->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont letra(QStringLiteral("Arial"));
    letra.setPixelSize(19);
    FlblIniciando->setFont(letra);
    FlblIniciando->setGeometry(0, 50, 300, 30);
    try {
        if (HayInicializacion()) {
            TLogueoJw& logueo = Inicializacion().Logueo();
            const QString nombre = logueo.ImageNameSplash();
            // The picture is looked up only when the session gives both a name and a non-zero
            // DllResource; a null pixmap is not set, so the caption alone stays visible.
            if (!nombre.isEmpty() && logueo.DllResource() != 0) {
                QPixmap imagen(QStringLiteral(":/") + nombre);
                if (!imagen.isNull())
                    FImgSplash->setPixmap(imagen);
            }
        }
    } catch (const std::exception&) {
        // Shown without picture.
    }
    // The available geometry leaves out task bars and may not start at 0, hence r.x() and r.y().
    // An area of 1920 by 1040 at 0,0 puts the splash at 805,476.
    if (QScreen* pantalla = QGuiApplication::primaryScreen()) {
        const QRect r = pantalla->availableGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
}

void TfrmKolvySplash::SetAppTitle(const QString& aValue) { setWindowTitle(QStringLiteral("Iniciando... ") + aValue); }
