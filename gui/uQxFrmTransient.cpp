#include "gui/uQxFrmTransient.h"

#include "foundation/uQxApplication.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

#include <ctime>

const QStringList& EdicionesTransient()
{
    static const QStringList ediciones = {QStringLiteral("G"), QStringLiteral("R"), QStringLiteral("P"),
                                          QStringLiteral("E")};
    return ediciones;
}

int ImagenTransient(const QString& TipoSistema, const QString& CountryCustomization)
{
    const qsizetype edicion = EdicionesTransient().indexOf(TipoSistema.trimmed().toUpper());
    if (edicion < 0)
        return -1;
    const QString pais = CountryCustomization.toUpper();
    const int familia = pais == QLatin1String("AR") ? 0 : pais == QLatin1String("CL") ? 1 : 2;
    return static_cast<int>(edicion) * 3 + familia;
}

QString TextoTransient(const QString& ApplicationName, qint64 ms)
{
    if (ms < 300000 && ApplicationName.isEmpty())
        return QStringLiteral("Aguarde un momento...");
    return ApplicationName;
}

qint64 MsDesdeArranque()
{
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        return 0;
    return static_cast<qint64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

TQxFrmTransient::TQxFrmTransient(QWidget* AOwner) : QWidget(AOwner, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("QxFrmTransient"));
    setFixedSize(360, 131);
    setAutoFillBackground(true);
    // The editions' colours stand in for their pictures, darker for the product family, lighter for the neutral one.
    static const QColor colores[4] = {QColor(0x1F, 0x4E, 0x79), QColor(0x8B, 0x2E, 0x16), QColor(0x2E, 0x6B, 0x30),
                                      QColor(0x4B, 0x3A, 0x78)};
    for (int i = 0; i < 12; ++i) {
        auto imagen = new QLabel(this);
        imagen->setObjectName(QStringLiteral("img%1").arg(i));
        imagen->setGeometry(0, 10, 360, 106);
        QColor color = colores[i / 3];
        color = i % 3 == 0 ? color.darker(130) : i % 3 == 2 ? color.lighter(115) : color;
        imagen->setStyleSheet(QStringLiteral("background: %1;").arg(color.name()));
        imagen->hide();
        FImagenes[i] = imagen;
    }
    FlblNomAplic = new QLabel(this);
    FlblNomAplic->setObjectName(QStringLiteral("lblNomAplic"));
    FlblNomAplic->move(0, 90);
    FlblNomAplic->setStyleSheet(QStringLiteral("color: white; font-weight: bold; background: transparent;"));
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    setPalette(p);
}

void TQxFrmTransient::Init()
{
    FImagen = ImagenTransient(FTipoSistema, FCountryCustomization);
    if (FImagen >= 0) {
        FImagenes[FImagen]->show();
        QPalette p = palette();
        p.setColor(QPalette::Window, FImagenes[FImagen]->palette().color(QPalette::Window));
        setPalette(p);
    }
    FApplicationName = TextoTransient(FApplicationName, MsDesdeArranque());
    FlblNomAplic->setText(QStringLiteral("  ") + FApplicationName);
    FlblNomAplic->adjustSize();
    FlblNomAplic->setFixedWidth(width());
    FlblNomAplic->raise();
    show();
    repaint();
}

void TQxFrmTransient::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    TQxApplication::BringToFrontForComWindows(this);
}
