// ovln-muestrario [folder]: one picture per control of the library, each in its states side by side (normal,
// focused, disabled, read-only), written as <class>.png into the folder (the working folder by default).
// Exit code 0 when every picture was written.

#include "controls/ShapeJw.h"
#include "controls/UCWMaskEdit.h"
#include "controls/UCWNumEdit.h"
#include "controls/UCWSpeedButtonJw.h"
#include "controls/UCWStdJw.h"
#include "controls/uCWSpinJW.h"
#include "controls/uGradientPanel.h"
#include "controls/uQxButtonEdit.h"
#include "controls/uQxLookupComboBox.h"
#include "gui/uAplicacion.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTextStream>
#include <functional>
#include <vector>

namespace {

enum class TEstado { Normal, Enfocado, Deshabilitado, SoloLectura };

struct TMuestra {
    QString Clase;
    std::function<QWidget*(QWidget* padre, TEstado estado)> Crear;
};

void SoloLectura(QWidget* w)
{
    if (auto linea = qobject_cast<QLineEdit*>(w))
        linea->setReadOnly(true);
    else if (auto memo = qobject_cast<QPlainTextEdit*>(w))
        memo->setReadOnly(true);
}

std::vector<TMuestra> Muestras()
{
    std::vector<TMuestra> m;
    m.push_back({QStringLiteral("TNumEditJw"), [](QWidget* padre, TEstado estado) {
                     auto w = new TNumEditJw(padre);
                     w->SetDisplayFormat(QStringLiteral("#,##0.00"));
                     w->SetEditFormatJW(QStringLiteral("###########0.00"));
                     w->SetValue(1234567.5);
                     w->SetLinkStyle(estado == TEstado::Enfocado ? lsEllipsis : lsNormal);
                     return w;
                 }});
    m.push_back({QStringLiteral("TMaskEditJw"), [](QWidget* padre, TEstado) {
                     auto w = new TMaskEditJw(padre);
                     w->SetEditMask(QStringLiteral("00/0000;1; "));
                     w->SetText(QStringLiteral("03/2026"));
                     w->SetLinkStyle(lsEllipsis);
                     return w;
                 }});
    m.push_back({QStringLiteral("TEditJw"), [](QWidget* padre, TEstado) {
                     auto w = new TEditJw(padre);
                     w->setText(QStringLiteral("/home/empresa/libros/salida"));
                     return w;
                 }});
    m.push_back({QStringLiteral("TMemoJw"), [](QWidget* padre, TEstado) {
                     auto w = new TMemoJw(padre);
                     w->setPlainText(QStringLiteral("Glosa del documento\nsegunda línea"));
                     w->setFixedHeight(60);
                     return w;
                 }});
    m.push_back({QStringLiteral("TSpinEditJW"), [](QWidget* padre, TEstado) {
                     auto w = new TSpinEditJW(padre);
                     w->SetMaxValue(10);
                     w->SetValue(1.5);
                     return w;
                 }});
    m.push_back({QStringLiteral("TSpeedButtonJw"), [](QWidget* padre, TEstado estado) {
                     auto w = new TSpeedButtonJw(padre);
                     w->setText(QStringLiteral("Pantalla"));
                     w->SetFlat(true);
                     w->setFixedSize(90, 40);
                     // The form sets the chosen and highlighted states; "read-only" shows the chosen one.
                     w->SetFocusedJW(estado == TEstado::Enfocado);
                     w->SetPressedJW(estado == TEstado::SoloLectura);
                     return w;
                 }});
    m.push_back({QStringLiteral("TQxLookupComboBox"), [](QWidget* padre, TEstado) {
                     auto w = new TQxLookupComboBox(padre);
                     w->setEditText(QStringLiteral("EMP01"));
                     return w;
                 }});
    m.push_back({QStringLiteral("TQxButtonEdit"), [](QWidget* padre, TEstado) {
                     auto w = new TQxButtonEdit(padre);
                     w->setText(QStringLiteral("Cliente de ejemplo"));
                     return w;
                 }});
    m.push_back({QStringLiteral("TPanelJw"), [](QWidget* padre, TEstado) {
                     auto w = new TPanelJw(padre);
                     w->setFixedSize(120, 40);
                     w->OnPaint = [](QObject*, QPainter& p) { p.drawText(8, 25, QStringLiteral("OnPaint")); };
                     return w;
                 }});
    m.push_back({QStringLiteral("TGradientPanel"), [](QWidget* padre, TEstado estado) {
                     auto w = new TGradientPanel(padre);
                     w->setFixedSize(120, 60);
                     w->SetColor1(QColor(89, 122, 164));
                     w->SetColor2(Qt::white);
                     w->SetHorizontal(estado == TEstado::Enfocado);
                     w->SetPercent(estado == TEstado::SoloLectura ? 50 : 0);
                     return w;
                 }});
    m.push_back({QStringLiteral("TShapeJw"), [](QWidget* padre, TEstado) {
                     auto w = new TShapeJw(padre);
                     w->setFixedSize(45, 45);
                     w->SetCaption(QStringLiteral("Ñ"));
                     w->SetColorNormal(QColor(0x75, 0x75, 0x75));
                     return w;
                 }});
    return m;
}

}  // namespace

int main(int argc, char** argv)
{
    TAplicacionQt app(argc, argv);
    const QDir destino(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    if (!destino.exists() && !QDir().mkpath(destino.path())) {
        QTextStream(stderr) << "No se pudo crear la carpeta " << destino.path() << "\n";
        return 1;
    }
    const QStringList estados = {QStringLiteral("Normal"), QStringLiteral("Con foco"), QStringLiteral("Deshabilitado"),
                                 QStringLiteral("Solo lectura")};
    int fallas = 0;
    for (const TMuestra& muestra : Muestras()) {
        QWidget hoja;
        hoja.setWindowTitle(muestra.Clase);
        auto grilla = new QGridLayout(&hoja);
        grilla->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(muestra.Clase)), 0, 0, 1, 4);
        QWidget* enfocado = nullptr;
        for (int i = 0; i < 4; ++i) {
            const auto estado = TEstado(i);
            grilla->addWidget(new QLabel(estados[i]), 1, i);
            QWidget* w = muestra.Crear(&hoja, estado);
            w->setMinimumWidth(qMax(w->minimumWidth(), 150));
            if (estado == TEstado::Deshabilitado)
                w->setEnabled(false);
            if (estado == TEstado::SoloLectura)
                SoloLectura(w);
            if (estado == TEstado::Enfocado)
                enfocado = w;
            grilla->addWidget(w, 2, i, Qt::AlignTop);
        }
        hoja.show();
        hoja.activateWindow();
        QCoreApplication::processEvents();
        if (enfocado && enfocado->focusPolicy() != Qt::NoFocus)
            enfocado->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QString archivo = destino.filePath(muestra.Clase + QStringLiteral(".png"));
        if (!hoja.grab().save(archivo)) {
            QTextStream(stderr) << "No se pudo escribir " << archivo << "\n";
            ++fallas;
        }
    }
    return fallas == 0 ? 0 : 1;
}
