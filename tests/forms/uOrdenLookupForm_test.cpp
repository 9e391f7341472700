// The base form's lookup combos and modal run offscreen: the ordering popup built at the first showing from the order
// table or the memory table's labels, the saved choice matched without regard to letter case, General.ini written at
// destruction but never for a frame's combos; the owner's touch keyboards closed around a modal window.

#include "FormsPrueba.h"

#include "controls/UCWDBCombos.h"
#include "data/uControlesKolvy.h"
#include "forms/uFrmAncestroInicialERP.h"
#include "forms/uQxKeyboard.h"
#include "platform/dataset/MemData.h"
#include "platform/rtl/IniFile.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

namespace {

class TfrmOrden : public TfrmAncestroInicialERP {
public:
    explicit TfrmOrden(QWidget* aOwner) : TfrmAncestroInicialERP(aOwner)
    {
        tabla.SetTableName(QStringLiteral("GVA14"));
        tablaFrame.SetTableName(QStringLiteral("GVA14"));
        memoria.AddField<TStringField>(QStringLiteral("CODIGO"), 6)->SetDisplayLabel(QStringLiteral("Código"));
        memoria.AddField<TStringField>(QStringLiteral("NOMBRE"), 40);
        memoria.Open();
        auto* central = new QWidget(this);
        auto* capa = new QVBoxLayout(central);
        uno = Combo(central, "cmbUno", &dsTabla, "COD_CLIENT");
        sinFilas = Combo(central, "cmbSinFilas", &dsTabla, "TELEFONO;NOMBRE_CONTACTO");
        cliente = Combo(central, "cmbCliente", &dsTabla, "COD_CLIENT; RAZON_SOCI");
        enMemoria = Combo(central, "cmbMemoria", &dsMemoria, "CODIGO;NOMBRE");
        frame = new QWidget(central);
        frame->setObjectName(QStringLiteral("fraCliente"));
        frame->setProperty("EsFrame", true);
        delFrame = Combo(frame, "cmbCliente", &dsTablaFrame, "COD_CLIENT;RAZON_SOCI");
        for (QWidget* w : {static_cast<QWidget*>(uno), static_cast<QWidget*>(sinFilas), static_cast<QWidget*>(cliente),
                           static_cast<QWidget*>(enMemoria), frame})
            capa->addWidget(w);
        setCentralWidget(central);
    }
    TDBLookupComboBoxJw* Combo(QWidget* aPadre, const char* aNombre, TDataSource* aLista, const char* aCampos)
    {
        auto* c = new TDBLookupComboBoxJw(aPadre);
        c->setObjectName(QString::fromLatin1(aNombre));
        c->SetListSource(aLista);
        c->SetListField(QString::fromLatin1(aCampos));
        return c;
    }
    TCB4TableJW tabla;
    TMemData memoria;
    TCB4TableJW tablaFrame;
    TDataSource dsTabla{&tabla};
    TDataSource dsTablaFrame{&tablaFrame};
    TDataSource dsMemoria{&memoria};
    TDBLookupComboBoxJw *uno, *sinFilas, *cliente, *enMemoria, *delFrame;
    QWidget* frame;
};

QStringList Items(QMenu* aMenu)
{
    QStringList t;
    for (QAction* a : aMenu->actions())
        t << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isChecked() ? QStringLiteral("*") : QString()));
    return t;
}

class OrdenLookupForm : public guiprueba::GuiTest {
protected:
    QTemporaryDir Dir;
    QString General() const { return Dir.filePath(QStringLiteral("General.ini")); }
    QString Leer(const QString& aClave)
    {
        TMemIniFile ini(General());
        return ini.ReadString(QStringLiteral("MAIN"), aClave, QStringLiteral("<nada>"));
    }
};

}  // namespace

TEST_F(OrdenLookupForm, PopupEleccionGuardadaYGrabacionAlDestruir)
{
    {
        TMemIniFile ini(General());
        ini.WriteString(QStringLiteral("MAIN"), QStringLiteral("cmbCliente"), QStringLiteral("POR RAZÓN SOCIAL"));
        ini.WriteString(QStringLiteral("MAIN"), QStringLiteral("fraCliente.cmbCliente"), QStringLiteral("por código"));
        ini.UpdateFile();
    }
    std::unique_ptr<TfrmOrden> f(TfrmAncestroInicialERP::Crear<TfrmOrden>(nullptr));
    f->ArchivoGeneral = General();
    f->FilasOrden = [] {
        return QList<TFilaOrden>{
            {QStringLiteral("gva14"), QStringLiteral("COD_CLIENT"), QStringLiteral("Por código")},
            {QStringLiteral("GVA14"), QStringLiteral("RAZON_SOCI"), QStringLiteral("Por razón social")}};
    };
    ASSERT_TRUE(f->Mostrar());

    // One name: no popup. Two names without rows in the order table: a popup with no items.
    EXPECT_EQ(f->PopupOrden(f->uno), nullptr);
    ASSERT_NE(f->PopupOrden(f->sinFilas), nullptr);
    EXPECT_TRUE(f->PopupOrden(f->sinFilas)->actions().isEmpty());
    // The saved caption in other letter case selects its item: list column and table index follow.
    EXPECT_EQ(Items(f->PopupOrden(f->cliente)),
              QStringList({QStringLiteral("Por código"), QStringLiteral("Por razón social*")}));
    EXPECT_EQ(f->cliente->ListFieldIndex(), 1);
    EXPECT_EQ(f->tabla.IndexName(), QStringLiteral("RAZON_SOCI"));
    // The frame's combo reads its own key.
    EXPECT_EQ(Items(f->PopupOrden(f->delFrame)),
              QStringList({QStringLiteral("Por código*"), QStringLiteral("Por razón social")}));
    EXPECT_EQ(f->delFrame->ListFieldIndex(), 0);
    // A memory table lists its fields' labels; no saved text: the first item.
    EXPECT_EQ(Items(f->PopupOrden(f->enMemoria)), QStringList({QStringLiteral("Código*"), QStringLiteral("NOMBRE")}));
    f->PopupOrden(f->enMemoria)->actions().at(1)->trigger();
    EXPECT_EQ(f->enMemoria->ListFieldIndex(), 1);
    EXPECT_EQ(f->memoria.SortedField(), QStringLiteral("NOMBRE"));

    // A double click empties the choice; a combo that handles it itself keeps it.
    f->cliente->SetKeyValue(QStringLiteral("C00001"));
    ASSERT_FALSE(f->cliente->KeyValue().IsNull());
    QTest::mouseDClick(f->cliente, Qt::LeftButton);
    EXPECT_TRUE(f->cliente->KeyValue().IsNull());
    EXPECT_EQ(f->cliente->toolTip(), QStringLiteral("Doble click para limpiar"));

    // The user picks another order; the frame's combo changes too but is not written.
    f->PopupOrden(f->cliente)->actions().at(0)->trigger();
    EXPECT_EQ(f->cliente->ListFieldIndex(), 0);
    f->PopupOrden(f->delFrame)->actions().at(1)->trigger();
    f.reset();
    EXPECT_EQ(Leer(QStringLiteral("cmbCliente")), QStringLiteral("Por código"));
    EXPECT_EQ(Leer(QStringLiteral("cmbSinFilas")), QString());
    EXPECT_EQ(Leer(QStringLiteral("cmbMemoria")), QStringLiteral("NOMBRE"));
    EXPECT_EQ(Leer(QStringLiteral("fraCliente.cmbCliente")), QStringLiteral("por código"));
    EXPECT_EQ(Leer(QStringLiteral("cmbUno")), QStringLiteral("<nada>"));
}

namespace {

// The child-program manager's keyboards as the double sees them.
struct TProgramasFalsos : IProgramasTeclado {
    QHash<QString, QString> Corren;
    QStringList Pasos;
    bool Corriendo(const QString& aAlias) override { return Corren.contains(aAlias); }
    QString Parametros(const QString& aAlias) override { return Corren.value(aAlias); }
    void Cerrar(const QString& aAlias) override
    {
        Pasos << QStringLiteral("cerrar ") + aAlias;
        Corren.remove(aAlias);
    }
    void Iniciar(const QString& aAlias, const QString& aParametros) override
    {
        Pasos << QStringLiteral("iniciar %1 %2").arg(aAlias, aParametros);
        Corren.insert(aAlias, aParametros);
    }
};

}  // namespace

TEST_F(OrdenLookupForm, ModalCierraYReabreLosTecladosDelDueno)
{
    auto programas = std::make_unique<TProgramasFalsos>();
    TProgramasFalsos& p = *programas;
    const QString dueno = QStringLiteral("TfrmAncestroInicialERP");
    p.Corren.insert(dueno + QStringLiteral("ALFANUMERICO"), QStringLiteral("100 200 300 400 P"));
    p.Corren.insert(dueno + QStringLiteral("FULL"), QStringLiteral("10 20 30 40 F"));
    p.Corren.insert(QStringLiteral("TfrmOtroNUMERICO"), QStringLiteral("1 2 3 4 N"));
    InstalarProgramasTeclado(std::move(programas));

    std::unique_ptr<TfrmAncestroInicialERP> owner(TfrmAncestroInicialERP::Crear<TfrmAncestroInicialERP>(nullptr));
    std::unique_ptr<TfrmAncestroInicialERP> modal(TfrmAncestroInicialERP::Crear<TfrmAncestroInicialERP>(owner.get()));
    QStringList duranteElModal;
    QTimer::singleShot(0, modal.get(), [&] {
        duranteElModal = p.Corren.keys();
        // The full keyboard was started again meanwhile: it is not started twice.
        p.Corren.insert(dueno + QStringLiteral("FULL"), QStringLiteral("10 20 30 40 F"));
        modal->SetModalResult(1);
    });
    EXPECT_EQ(modal->showModal(), 1);
    EXPECT_EQ(duranteElModal, QStringList({QStringLiteral("TfrmOtroNUMERICO")}));
    EXPECT_EQ(p.Pasos, QStringList({QStringLiteral("cerrar TfrmAncestroInicialERPALFANUMERICO"),
                                    QStringLiteral("cerrar TfrmAncestroInicialERPFULL"),
                                    QStringLiteral("iniciar TfrmAncestroInicialERPALFANUMERICO 100 200 300 400 P")}));
    InstalarProgramasTeclado(nullptr);

    // A form without an owner touches no keyboard.
    auto sinDueno = std::make_unique<TProgramasFalsos>();
    TProgramasFalsos& s = *sinDueno;
    s.Corren.insert(dueno + QStringLiteral("NUMERICO"), QStringLiteral("1 2 3 4 N"));
    InstalarProgramasTeclado(std::move(sinDueno));
    QTimer::singleShot(0, owner.get(), [&] { owner->SetModalResult(2); });
    EXPECT_EQ(owner->showModal(), 2);
    EXPECT_TRUE(s.Pasos.isEmpty());
    InstalarProgramasTeclado(nullptr);
}
