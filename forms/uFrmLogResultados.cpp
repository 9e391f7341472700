#include "forms/uFrmLogResultados.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmLog::TfrmLog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmLog"));
    resize(560, 380);
    auto layout = new QVBoxLayout(this);
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(QStringLiteral("cxMAfip"));
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(FMemo);
    auto botones = new QHBoxLayout;
    botones->addStretch();
    FAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    FAceptar->setObjectName(QStringLiteral("cxButton1"));
    FAceptar->setDefault(true);
    connect(FAceptar, &QPushButton::clicked, this, &QDialog::accept);
    botones->addWidget(FAceptar);
    layout->addLayout(botones);
}

void TfrmLog::SetLineas(const QStringList& Lineas) { FMemo->setPlainText(Lineas.join(u'\n')); }

QStringList TfrmLog::Lineas() const { return FMemo->toPlainText().split(u'\n'); }

void TfrmLog::showEvent(QShowEvent* e)
{
    // Centred on the desktop.
    if (!parentWidget())
        if (QScreen* pantalla = QGuiApplication::primaryScreen())
            move(pantalla->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
}
