// The quick finder with its results listed and the matched text highlighted (TQuickFinder.png), and the wizard on
// its second page with the list of steps shown (TWizardJw.png).

#include "controls/UCWWizard.h"
#include "controls/uQuickFinder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// Customers of the example company, searched in code and name.
class TClientesMuestra : public IQuickFinder {
public:
    std::shared_ptr<db::Recordset> Find(const QString& AText) override
    {
        using db::DataType;
        const int upd = db::FieldAttr::Updatable;
        auto rs = std::make_shared<db::Recordset>();
        rs->AppendField({QStringLiteral("CODIGO"), DataType::VarWChar, 10, upd, 0, 0, {}, {}});
        rs->AppendField({QStringLiteral("RAZON"), DataType::VarWChar, 40, upd, 0, 0, {}, {}});
        rs->AppendField({QStringLiteral("SALDO"), DataType::Numeric, 19, upd, 15, 2, {}, {}});
        rs->Open();
        const QList<QStringList> filas = {
            {QStringLiteral("EMP01"), QStringLiteral("José Pérez e Hijos Ltda."), QStringLiteral("125000.50")},
            {QStringLiteral("EMP02"), QStringLiteral("Comercial San José"), QStringLiteral("-3200")},
            {QStringLiteral("EMP03"), QStringLiteral("Jose Luis Muñoz, consultor"), QStringLiteral("0")},
            {QStringLiteral("EMP04"), QStringLiteral("Ñandú Importaciones"), QStringLiteral("48790")},
        };
        for (const QStringList& f : filas) {
            if (PosicionCoincidencia(AText, f[0]) == 0 && PosicionCoincidencia(AText, f[1]) == 0)
                continue;
            rs->AddNew();
            rs->Fields(0).SetValue(f[0]);
            rs->Fields(1).SetValue(f[1]);
            rs->Fields(2).SetValue(Variant::FromDecimal(f[2]));
            rs->Update();
        }
        if (rs->RecordCount() > 0)
            rs->MoveFirst();
        return rs;
    }
    TQuickFinderFields GetFields() override
    {
        return {QStringLiteral("CODIGO"),
                {QStringLiteral("CODIGO"), QStringLiteral("RAZON")},
                {QStringLiteral("RAZON=NOMBRE_CLIENTE"), QStringLiteral("CODIGO"), QStringLiteral("SALDO")}};
    }
};

bool Guardar(QWidget& aVentana, const QDir& aDestino, const QString& aNombre)
{
    const QString archivo = aDestino.filePath(aNombre + QStringLiteral(".png"));
    if (aVentana.grab().save(archivo))
        return true;
    QTextStream(stderr) << "No se pudo escribir " << archivo << "\n";
    return false;
}

}  // namespace

int BuscadorYAsistente(const QDir& destino)
{
    int fallas = 0;
    {
        TClientesMuestra host;
        QWidget ventana;
        ventana.setWindowTitle(QStringLiteral("TQuickFinder"));
        ventana.resize(720, 300);
        auto* otro = new QLineEdit(&ventana);
        otro->setGeometry(10, 10, 160, 22);
        auto* finder = new TQuickFinder(&ventana);
        finder->setGeometry(300, 10, 220, 24);
        finder->SetQuickFinderType(qftMainFinder);
        finder->SetFinder(&host);
        ventana.show();
        ventana.activateWindow();
        QCoreApplication::processEvents();
        finder->Editor()->setFocus();
        finder->Editor()->setText(QStringLiteral("jose"));
        finder->EjecutarBusqueda();
        QCoreApplication::processEvents();
        if (!Guardar(ventana, destino, QStringLiteral("TQuickFinder")))
            ++fallas;
    }
    {
        QWidget ventana;
        ventana.setWindowTitle(QStringLiteral("TWizardJw"));
        ventana.setGeometry(200, 100, 520, 340);
        auto* capa = new QVBoxLayout(&ventana);
        capa->setContentsMargins(0, 0, 0, 0);
        auto* w = new TWizardJw(&ventana);
        capa->addWidget(w);
        const QStringList titulos = {QStringLiteral("Datos de la empresa"), QStringLiteral("Folios"),
                                     QStringLiteral("Certificado"), QStringLiteral("Resumen")};
        for (const QString& t : titulos) {
            auto* p = new TWizardPageJw;
            p->TopTitle = t;
            auto* l = new QVBoxLayout(p);
            l->addWidget(new QLabel(QStringLiteral("%1 de EMP01 (example.com)").arg(t)));
            l->addWidget(new QCheckBox(QStringLiteral("Confirmado")));
            l->addStretch();
            w->InsertPage(p);
        }
        w->SetFirstPage(w->GetPages(0));
        w->SetButtons(wbHelp | wbCancel);
        w->SetViewSteps(true);
        w->loaded();
        ventana.show();
        w->ChkListaPasos->setChecked(true);
        w->SelectNextPage(true);
        QCoreApplication::processEvents();
        if (!Guardar(ventana, destino, QStringLiteral("TWizardJw")))
            ++fallas;
    }
    return fallas;
}
