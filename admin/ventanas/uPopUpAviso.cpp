/*
 * Builds a three-line notice once and, on each Mostrar, fills it from the public fields, places it
 * at the lower right of the primary screen and arms the timer that closes it.
 */
#include "admin/ventanas/uPopUpAviso.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TPopUpAviso::TPopUpAviso(QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("MSNPopUpAut"));
    // Keeps the keyboard focus in the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("TPopUpAviso { background: #f4f7fb; border: 1px solid #7a96b8; }"));
    auto layout = new QVBoxLayout(this);
    for (int i = 0; i < 3; ++i) {
        FEtiquetas[i] = new QLabel(this);
        FEtiquetas[i]->setWordWrap(true);
        layout->addWidget(FEtiquetas[i]);
    }
    QFont negrita = FEtiquetas[0]->font();
    negrita.setBold(true);
    FEtiquetas[0]->setFont(negrita);
    FCierre = new QTimer(this);
    FCierre->setSingleShot(true);
    connect(FCierre, &QTimer::timeout, this, &QWidget::close);
    setFixedWidth(300);
}

void TPopUpAviso::Mostrar()
{
    FEtiquetas[0]->setText(Title);
    FEtiquetas[1]->setText(From);
    FEtiquetas[2]->setText(Text);
    // An empty text is hidden before adjustSize, so the height shrinks to the lines left; the
    // position below depends on that final size.
    FEtiquetas[2]->setVisible(!Text.isEmpty());
    adjustSize();
    if (QScreen* pantalla = QGuiApplication::primaryScreen()) {
        const QRect area = pantalla->availableGeometry();
        move(area.right() - width() - 8, area.bottom() - height() - 8);
    }
    show();
    // Starting a running timer restarts it, and a TimeOut of 0 or less still gives one second.
    FCierre->start(qMax(1, TimeOut) * 1000);
}
