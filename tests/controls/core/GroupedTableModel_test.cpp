// The grouped view of a memory table: group rows, footers, the mapping to the records, collapsing, the order
// inside the groups, the summaries' texts and the check column, checked by Qt's model tester while the table
// changes.

#include "controls/core/GroupedTableModel.h"
#include "platform/dataset/MemData.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace {

void App()
{
    static int argc = 1;
    static char nombre[] = "ovln_controls_core_tests";
    static char* argv[] = {nombre, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}

// Six documents in three states, appended out of order; MONTO of the fourth is Null.
struct Documentos {
    TMemData t;
    TDataSource fuente{&t};
    DatasetTableModel base;
    GroupedTableModel m;
    QAbstractItemModelTester tester{&m, QAbstractItemModelTester::FailureReportingMode::Fatal};

    Documentos()
    {
        App();
        t.AddField<TStringField>(QStringLiteral("ESTADO"), 12)->SetDisplayLabel(QStringLiteral("Estado"));
        t.AddField<TIntegerField>(QStringLiteral("FOLIO"))->SetDisplayLabel(QStringLiteral("Folio"));
        t.AddField<TFloatField>(QStringLiteral("MONTO"))->SetDisplayFormat(QStringLiteral("#,##0"));
        t.AddField<TBooleanField>(QStringLiteral("SEL"));
        t.Open();
        const struct {
            const char* estado;
            int folio;
            double monto;
        } filas[] = {{"Rechazado", 7, 100}, {"Pendiente", 3, 1000.4}, {"Enviado", 9, 50},
                     {"Pendiente", 1, -1},  {"Pendiente", 5, 2500},   {"Enviado", 2, 25}};
        for (const auto& f : filas) {
            t.Append();
            t.FieldByName(QStringLiteral("ESTADO"))->SetAsString(QString::fromLatin1(f.estado));
            t.FieldByName(QStringLiteral("FOLIO"))->SetAsInteger(f.folio);
            if (f.monto >= 0)
                t.FieldByName(QStringLiteral("MONTO"))->SetAsFloat(f.monto);
            t.FieldByName(QStringLiteral("SEL"))->SetAsBoolean(false);
            t.Post();
        }
        base.SetDataSource(&fuente);
        m.setSourceModel(&base);
    }
    // One line per row: "G0 caption", "D folio", "P texts of the footer (non-empty columns joined by |)".
    QStringList Filas() const
    {
        QStringList r;
        for (int i = 0; i < m.rowCount(); ++i) {
            switch (m.ClaseFila(i)) {
            case GroupedTableModel::cfGrupo:
                r << QStringLiteral("G%1 %2").arg(m.NivelFila(i)).arg(m.data(m.index(i, 0)).toString());
                break;
            case GroupedTableModel::cfDato:
                r << QStringLiteral("D") + m.data(m.index(i, 1)).toString();
                break;
            case GroupedTableModel::cfPieGrupo: {
                QStringList textos;
                for (int c = 0; c < m.columnCount(); ++c)
                    if (const QString s = m.data(m.index(i, c)).toString(); !s.isEmpty())
                        textos << s;
                r << QStringLiteral("P") + textos.join(u'|');
                break;
            }
            }
        }
        return r;
    }
    QString FolioFuente(int aFila) const { return base.data(base.index(aFila, 1)).toString(); }
};

}  // namespace

TEST(ControlesModeloAgrupado, SinGruposEsLaTablaYSigueSuOrden)
{
    Documentos d;
    EXPECT_EQ(d.Filas(), QStringList({"D7", "D3", "D9", "D1", "D5", "D2"}));
    d.m.SetOrden({{QStringLiteral("FOLIO"), true}});
    EXPECT_EQ(d.Filas(), QStringList({"D9", "D7", "D5", "D3", "D2", "D1"}));
    // Both ways: view row 0 is folio 9, the third record.
    EXPECT_EQ(d.m.FilaFuente(0), 2);
    EXPECT_EQ(d.m.FilaProxy(2), 0);
    EXPECT_EQ(d.m.mapToSource(d.m.index(0, 1)), d.base.index(2, 1));
}

TEST(ControlesModeloAgrupado, GruposConTituloCuentaYPies)
{
    Documentos d;
    d.m.SetGrupos({QStringLiteral("estado")});
    d.m.SetCuentaEnTitulo(true);
    d.m.SetOrden({{QStringLiteral("FOLIO")}});
    d.m.AgregarResumen({QStringLiteral("FOLIO"), trConteo, QStringLiteral("Documentos: ,0")});
    d.m.AgregarResumen({QStringLiteral("MONTO"), trSuma, QStringLiteral("#,###,###,###,##0.")});
    EXPECT_TRUE(d.m.EsColumnaAgrupadora(0));
    EXPECT_FALSE(d.m.EsColumnaAgrupadora(1));
    // Groups in value order, records by folio inside them; the Null amount is left out of the sum.
    EXPECT_EQ(d.Filas(), QStringList({"G0 Estado: Enviado (2)", "D2", "D9", "PDocumentos: 2|75",
                                      "G0 Estado: Pendiente (3)", "D1", "D3", "D5", "PDocumentos: 3|3,500",
                                      "G0 Estado: Rechazado (1)", "D7", "PDocumentos: 1|100"}));
    EXPECT_EQ(d.m.TextoPie(1), QStringLiteral("Documentos: 6"));
    EXPECT_EQ(d.m.TextoPie(2), QStringLiteral("3,675"));
    EXPECT_EQ(d.m.TextoPie(0), QString());

    // Every data row maps to its record and back; group and footer rows map to none.
    for (int i = 0; i < d.m.rowCount(); ++i) {
        const int fuente = d.m.FilaFuente(i);
        if (d.m.ClaseFila(i) != GroupedTableModel::cfDato) {
            EXPECT_EQ(fuente, -1) << i;
            EXPECT_FALSE(d.m.mapToSource(d.m.index(i, 1)).isValid()) << i;
            EXPECT_FALSE(d.m.flags(d.m.index(i, 1)) & Qt::ItemIsSelectable) << i;
            continue;
        }
        EXPECT_EQ(d.FolioFuente(fuente), d.m.data(d.m.index(i, 1)).toString()) << i;
        EXPECT_EQ(d.m.FilaProxy(fuente), i);
    }
    EXPECT_EQ(d.m.CuentaFila(4), 3);
    EXPECT_DOUBLE_EQ(d.m.ValorResumen({QStringLiteral("MONTO"), trPromedio}, 4), 3500.4 / 2);
}

TEST(ControlesModeloAgrupado, DosNivelesYContraer)
{
    Documentos d;
    d.m.SetGrupos({QStringLiteral("ESTADO"), QStringLiteral("SEL")});
    ASSERT_EQ(d.Filas().mid(0, 4), QStringList({"G0 Estado: Enviado", "G1 SEL: False", "D9", "D2"}));
    // Collapsing the outer group hides its inner group and records; the inner one keeps its own state.
    d.m.SetExpandido(1, false);
    EXPECT_EQ(d.Filas().mid(0, 3), QStringList({"G0 Estado: Enviado", "G1 SEL: False", "G0 Estado: Pendiente"}));
    d.m.SetExpandido(0, false);
    EXPECT_EQ(d.Filas().mid(0, 2), QStringList({"G0 Estado: Enviado", "G0 Estado: Pendiente"}));
    EXPECT_FALSE(d.m.Expandido(0));
    EXPECT_EQ(d.m.FilaProxy(2), -1);  // folio 9 is hidden
    d.m.SetExpandido(0, true);
    EXPECT_EQ(d.Filas().mid(0, 3), QStringList({"G0 Estado: Enviado", "G1 SEL: False", "G0 Estado: Pendiente"}));

    // The state survives a change of the table (the rows are rebuilt).
    d.t.First();
    d.t.Edit();
    d.t.FieldByName(QStringLiteral("MONTO"))->SetAsFloat(1);
    d.t.Post();
    EXPECT_FALSE(d.m.Expandido(1));
    d.m.ContraerTodo();
    EXPECT_EQ(d.Filas(), QStringList({"G0 Estado: Enviado", "G0 Estado: Pendiente", "G0 Estado: Rechazado"}));
    d.m.ExpandirTodo();
    EXPECT_EQ(d.m.rowCount(), 3 + 3 + 6);
}

TEST(ControlesModeloAgrupado, LosCambiosDeLaTablaRehacenGruposYSumas)
{
    Documentos d;
    d.m.SetGrupos({QStringLiteral("ESTADO")});
    d.m.AgregarResumen({QStringLiteral("MONTO"), trSuma, QString(), QString(), true, false});
    EXPECT_FALSE(d.m.HayResumenesPieGrupo());
    EXPECT_EQ(d.m.TextoPie(2), QStringLiteral("3,675"));  // the field's display format
    // A new amount: the footer follows.
    d.t.First();  // folio 7, Rechazado
    d.t.Edit();
    d.t.FieldByName(QStringLiteral("MONTO"))->SetAsFloat(1100);
    d.t.Post();
    EXPECT_EQ(d.m.TextoPie(2), QStringLiteral("4,675"));
    // A new state: the record moves to its group; a new record makes a new group.
    d.t.Edit();
    d.t.FieldByName(QStringLiteral("ESTADO"))->SetAsString(QStringLiteral("Enviado"));
    d.t.Post();
    d.t.Append();
    d.t.FieldByName(QStringLiteral("ESTADO"))->SetAsString(QStringLiteral("Aceptado"));
    d.t.FieldByName(QStringLiteral("FOLIO"))->SetAsInteger(11);
    d.t.Post();
    EXPECT_EQ(d.Filas(), QStringList({"G0 Estado: Aceptado", "D11", "G0 Estado: Enviado", "D7", "D9", "D2",
                                      "G0 Estado: Pendiente", "D3", "D1", "D5"}));
    d.t.Close();
    EXPECT_EQ(d.m.rowCount(), 0);
    EXPECT_EQ(d.m.TextoPie(2), QString());
}

TEST(ControlesModeloAgrupado, TextosDeResumen)
{
    const struct {
        const char* prefijo;
        const char* formato;
        double valor;
        const char* texto;
    } casos[] = {
        {"", "#,###,###,###,##0.", 1234567.6, "1,234,568"},
        {"", "#,###,###,###,##0.", 0, "0"},
        {"", "#,###,###,###,##0.", -1500.5, "-1,501"},
        {"", "Documentos: ,0", 1234, "Documentos: 1,234"},
        {"", "Documentos: ,0", 0, "Documentos: 0"},
        {"Sum ", "#,##0.00", 12.345, "Sum 12.35"},
        {"", "", 2.5, "2.5"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TextoResumen(QString::fromUtf8(c.prefijo), QString::fromUtf8(c.formato), c.valor),
                  QString::fromUtf8(c.texto))
            << c.formato << " " << c.valor;
    EXPECT_EQ(TituloGrupo(QStringLiteral("Estado"), QStringLiteral("Pendiente")), QStringLiteral("Estado: Pendiente"));
    EXPECT_EQ(TituloGrupo(QStringLiteral("Estado"), QStringLiteral("Pendiente"), 3),
              QStringLiteral("Estado: Pendiente (3)"));
}

TEST(ControlesModeloAgrupado, ExtremosYVariosResumenesDeUnaColumna)
{
    Documentos d;
    d.m.SetGrupos({QStringLiteral("ESTADO")});
    d.m.SetResumenes({{QStringLiteral("MONTO"), trMinimo, QStringLiteral("0.0"), QStringLiteral("Mín ")},
                      {QStringLiteral("MONTO"), trMaximo, QStringLiteral("0.0"), QStringLiteral("Máx ")},
                      {QStringLiteral("ESTADO"), trMaximo, QString(), QString(), true, false}});
    // Null is not the minimum; two summaries of a column are joined with a blank; a text extreme reads as shown.
    EXPECT_EQ(d.m.TextoPie(2), QStringLiteral("Mín 25.0 Máx 2500.0"));
    EXPECT_EQ(d.m.TextoPie(0), QStringLiteral("Rechazado"));
    EXPECT_EQ(d.m.data(d.m.index(8, 2)).toString(), QStringLiteral("Mín 1000.4 Máx 2500.0"));  // Pendiente's footer
    d.m.QuitarResumen(QStringLiteral("MONTO"), true, false);
    EXPECT_EQ(d.m.TextoPie(2), QString());
    EXPECT_TRUE(d.m.HayResumenesPieGrupo());
}

TEST(ControlesModeloAgrupado, LaColumnaDeMarcaEscribeElCampoDelRegistro)
{
    Documentos d;
    d.m.SetGrupos({QStringLiteral("ESTADO")});
    d.m.SetColumnaMarca(QStringLiteral("SEL"));
    const int sel = 3;
    // Row 2 is folio 2 (Enviado), the sixth record.
    ASSERT_EQ(d.m.data(d.m.index(2, 1)).toString(), QStringLiteral("2"));
    EXPECT_TRUE(d.m.flags(d.m.index(2, sel)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(d.m.flags(d.m.index(2, sel)) & Qt::ItemIsEditable);
    EXPECT_EQ(d.m.data(d.m.index(2, sel)).toString(), QString());
    EXPECT_EQ(d.m.data(d.m.index(2, sel), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_TRUE(d.m.setData(d.m.index(2, sel), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(d.t.State(), dsBrowse);  // posted
    EXPECT_EQ(d.t.FieldByName(QStringLiteral("FOLIO"))->AsInteger(), 2);
    EXPECT_TRUE(d.t.FieldByName(QStringLiteral("SEL"))->AsBoolean());
    EXPECT_EQ(d.m.data(d.m.index(2, sel), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // A group row is neither checkable nor writable.
    EXPECT_FALSE(d.m.setData(d.m.index(0, sel), Qt::Checked, Qt::CheckStateRole));
}

// Five records whose values are of every kind the order meets: an exact decimal (a NUMERIC column), a text in
// mixed case, a date and time shown without its time, and nulls.
struct Valores {
    TMemData t;
    TDataSource fuente{&t};
    DatasetTableModel base;
    GroupedTableModel m;
    QAbstractItemModelTester tester{&m, QAbstractItemModelTester::FailureReportingMode::Fatal};

    Valores()
    {
        App();
        t.AddField<TIntegerField>(QStringLiteral("ID"));
        t.AddField<TFMTBCDField>(QStringLiteral("NETO"));
        t.AddField<TStringField>(QStringLiteral("NOMBRE"), 10);
        t.AddField<TDateTimeField>(QStringLiteral("FECHA"))->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        t.Open();
        const struct {
            const char* neto;
            const char* nombre;
            double hora;  // days from 1 March 2024, 0: null
        } filas[] = {{"100", "beta", 0.375},
                     {"9.5", "Alfa", 1.33},
                     {"-3", nullptr, 0.75},
                     {nullptr, "alfa", 0},
                     {"10.25", "Gamma", 1.5}};
        int id = 0;
        for (const auto& f : filas) {
            t.Append();
            t.FieldByName(QStringLiteral("ID"))->SetAsInteger(++id);
            if (f.neto)
                t.FieldByName(QStringLiteral("NETO"))->SetAsString(QString::fromLatin1(f.neto));
            if (f.nombre)
                t.FieldByName(QStringLiteral("NOMBRE"))->SetAsString(QString::fromLatin1(f.nombre));
            if (f.hora > 0)
                t.FieldByName(QStringLiteral("FECHA"))->SetAsDateTime(EncodeDate(2024, 3, 1) + f.hora);
            t.Post();
        }
        base.SetDataSource(&fuente);
        m.setSourceModel(&base);
    }
    // The records' ids in the view's order; a group row as "[caption]".
    QString Orden() const
    {
        QStringList r;
        for (int i = 0; i < m.rowCount(); ++i)
            if (m.ClaseFila(i) == GroupedTableModel::cfGrupo)
                r << u'[' + m.data(m.index(i, 0)).toString() + u']';
            else if (m.ClaseFila(i) == GroupedTableModel::cfDato)
                r << m.data(m.index(i, 0)).toString();
        return r.join(u' ');
    }
};

TEST(ControlesModeloAgrupado, ElOrdenSigueElTipoDeCadaValor)
{
    // Nulls first (last when descending); decimals by value, not as their text; texts without regard to case,
    // equal ones in the table's order; dates and times by their moment.
    const struct {
        const char* campo;
        bool descendente;
        const char* orden;
    } casos[] = {
        {"NETO", false, "4 3 2 5 1"},  {"NETO", true, "1 5 2 3 4"},   {"NOMBRE", false, "3 2 4 1 5"},
        {"NOMBRE", true, "5 1 2 4 3"}, {"FECHA", false, "4 1 3 2 5"}, {"ID", true, "5 4 3 2 1"},
    };
    for (const auto& c : casos) {
        Valores v;
        v.m.SetOrden({{QString::fromLatin1(c.campo), c.descendente}});
        EXPECT_EQ(v.Orden(), QString::fromLatin1(c.orden)) << c.campo << (c.descendente ? " desc" : "");
    }
}

TEST(ControlesModeloAgrupado, GruposPorElTextoQueMuestranYExtremosDeDecimales)
{
    Valores v;
    // Two moments of 1 March show as one day: one group; the null date its own group first.
    v.m.SetGrupos({QStringLiteral("FECHA")});
    EXPECT_EQ(v.Orden(), QStringLiteral("[FECHA: ] 4 [FECHA: 01/03/2024] 1 3 [FECHA: 02/03/2024] 2 5"));
    v.m.SetResumenes({{QStringLiteral("NETO"), trMaximo, QStringLiteral("0.00")},
                      {QStringLiteral("NETO"), trMinimo, QStringLiteral("0.00"), QStringLiteral("Mín ")},
                      {QStringLiteral("NETO"), trSuma, QStringLiteral("0.00"), QStringLiteral("Suma ")}});
    EXPECT_EQ(v.m.TextoPie(1), QStringLiteral("100.00 Mín -3.00 Suma 116.75"));

    // A record being edited is grouped by its pending value.
    v.t.First();  // id 1, "beta"
    v.m.SetGrupos({QStringLiteral("NOMBRE")});
    v.t.Edit();
    v.t.FieldByName(QStringLiteral("NOMBRE"))->SetAsString(QStringLiteral("Gamma"));
    EXPECT_EQ(v.Orden(), QStringLiteral("[NOMBRE: ] 3 [NOMBRE: Alfa] 2 [NOMBRE: alfa] 4 [NOMBRE: Gamma] 1 5"));
    v.t.Post();
    EXPECT_EQ(v.Orden(), QStringLiteral("[NOMBRE: ] 3 [NOMBRE: Alfa] 2 [NOMBRE: alfa] 4 [NOMBRE: Gamma] 1 5"));
}

TEST(ControlesModeloAgrupado, LasClavesDeUnaReconstruccionNoSobrevivenUnCambioSinVersionNueva)
{
    // Keys read once are kept for the next rebuild while the records stay as they were. Two changes leave the
    // table's data version as it was: a calculated field computed again in place, and an edit cancelled.
    App();
    int umbral = 5;
    TMemData t;
    t.AddField<TIntegerField>(QStringLiteral("FOLIO"));
    t.AddField<TStringField>(QStringLiteral("GRUPO"), 5, fkCalculated);
    t.OnCalcFields = [&umbral](TDataSet* d) {
        d->FieldByName(QStringLiteral("GRUPO"))
            ->SetAsString(d->FieldByName(QStringLiteral("FOLIO"))->AsInteger() > umbral ? QStringLiteral("Alto")
                                                                                        : QStringLiteral("Bajo"));
    };
    t.Open();
    for (int folio : {7, 3, 9, 1}) {
        t.Append();
        t.FieldByName(QStringLiteral("FOLIO"))->SetAsInteger(folio);
        t.Post();
    }
    TDataSource fuente(&t);
    DatasetTableModel base;
    base.SetDataSource(&fuente);
    GroupedTableModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setSourceModel(&base);
    m.SetOrden({{QStringLiteral("FOLIO")}});
    m.SetGrupos({QStringLiteral("GRUPO")});
    const auto filas = [&m] {
        QStringList r;
        for (int i = 0; i < m.rowCount(); ++i)
            r << m.data(m.index(i, 0)).toString();
        return r.join(u' ');
    };
    EXPECT_EQ(filas(), QStringLiteral("GRUPO: Alto 7 9 GRUPO: Bajo 1 3"));

    // Folio 7's group computed again with a new threshold: it moves, and stays moved when sorted again.
    umbral = 8;
    t.First();
    t.RefreshCalcFields();
    EXPECT_EQ(filas(), QStringLiteral("GRUPO: Alto 9 GRUPO: Bajo 1 3 7"));
    m.SetOrden({{QStringLiteral("FOLIO"), true}});
    EXPECT_EQ(filas(), QStringLiteral("GRUPO: Alto 9 GRUPO: Bajo 7 3 1"));

    // A pending folio orders the rows while it is edited; once cancelled, the stored one again.
    t.Edit();
    t.FieldByName(QStringLiteral("FOLIO"))->SetAsInteger(0);
    m.SetOrden({{QStringLiteral("FOLIO")}});
    EXPECT_EQ(filas(), QStringLiteral("GRUPO: Alto 9 GRUPO: Bajo 0 1 3"));
    t.Cancel();
    m.SetOrden({{QStringLiteral("FOLIO")}});
    EXPECT_EQ(filas(), QStringLiteral("GRUPO: Alto 9 GRUPO: Bajo 1 3 7"));
}

TEST(ControlesModeloAgrupado, LaPrimeraLecturaTrasLosAjustesResponde)
{
    // The rows are built on the first reading after a reset; whatever that reading is, it answers as the model
    // built at once (the tester reads the rows after every reset). A model without a tester is set up as a listing
    // does (source, order, groups, count in the titles, summaries) and read once.
    Documentos d;
    const TResumenColumna suma{QStringLiteral("MONTO"), trSuma, QStringLiteral("#,##0.")};
    const auto ajustar = [&](GroupedTableModel& m) {
        m.setSourceModel(&d.base);
        m.SetOrden({{QStringLiteral("FOLIO"), true}});
        m.SetGrupos({QStringLiteral("ESTADO")});
        m.SetCuentaEnTitulo(true);
        m.SetResumenes({});
        m.AgregarResumen({QStringLiteral("FOLIO"), trConteo, QStringLiteral(",0")});
        m.AgregarResumen(suma);
        m.ExpandirTodo();
    };
    ajustar(d.m);
    const struct {
        const char* lectura;
        std::function<QString(GroupedTableModel&)> leer;
    } casos[] = {
        {"rowCount", [](GroupedTableModel& m) { return QString::number(m.rowCount()); }},
        {"ClaseFila", [](GroupedTableModel& m) { return QString::number(m.ClaseFila(4)); }},
        {"NivelFila", [](GroupedTableModel& m) { return QString::number(m.NivelFila(1)); }},
        {"FilaFuente", [](GroupedTableModel& m) { return QString::number(m.FilaFuente(2)); }},
        {"FilaProxy", [](GroupedTableModel& m) { return QString::number(m.FilaProxy(1)); }},
        {"CuentaFila", [](GroupedTableModel& m) { return QString::number(m.CuentaFila(4)); }},
        {"Expandido", [](GroupedTableModel& m) { return QString::number(m.Expandido(0)); }},
        {"TextoPie", [](GroupedTableModel& m) { return m.TextoPie(1) + u'|' + m.TextoPie(2); }},
        {"ValorResumen", [&suma](GroupedTableModel& m) { return QString::number(m.ValorResumen(suma, 4)); }},
        {"data", [](GroupedTableModel& m) { return m.data(m.index(4, 0)).toString(); }},
        {"footer data", [](GroupedTableModel& m) { return m.data(m.index(3, 2)).toString(); }},
        {"mapFromSource",
         [](GroupedTableModel& m) { return QString::number(m.mapFromSource(m.Fuente()->index(1, 1)).row()); }},
        {"headerData", [](GroupedTableModel& m) { return m.headerData(2, Qt::Vertical).toString(); }},
        {"SetExpandido",
         [](GroupedTableModel& m) {
             m.SetExpandido(0, false);
             return QString::number(m.rowCount());
         }},
        {"ContraerTodo",
         [](GroupedTableModel& m) {
             m.ContraerTodo();
             return QString::number(m.rowCount());
         }},
    };
    for (const auto& c : casos) {
        GroupedTableModel m;
        ajustar(m);
        const QString primera = c.leer(m);
        d.m.ExpandirTodo();
        EXPECT_EQ(primera, c.leer(d.m)) << c.lectura;
    }

    // A record posted between the settings and the first reading is seen by it.
    GroupedTableModel m;
    ajustar(m);
    d.m.ExpandirTodo();
    d.t.First();  // folio 7, Rechazado
    d.t.Edit();
    d.t.FieldByName(QStringLiteral("ESTADO"))->SetAsString(QStringLiteral("Enviado"));
    d.t.FieldByName(QStringLiteral("MONTO"))->SetAsFloat(1100);
    d.t.Post();
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), QStringLiteral("Estado: Enviado (3)"));
    EXPECT_EQ(m.TextoPie(2), QStringLiteral("4,675"));
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), d.m.data(d.m.index(0, 0)).toString());
}

TEST(ControlesModeloAgrupado, ElTextoPlegadoEsElDeQt)
{
    // The order's texts are folded as Qt folds them, plain ASCII by hand and anything else by Qt's tables.
    for (const char* texto : {"", "a0000100000001", "A0000100000001", "Factura ELECTRÓNICA", "Pendiente", "ZZZ@[`{",
                              "Straße", "İSTANBUL", "ǅemal", "ΣΊΣΥΦΟΣ", "Ñandú 39 - Boleta"}) {
        const QString s = QString::fromUtf8(texto);
        EXPECT_EQ(TextoPlegado(s), s.toCaseFolded()) << texto;
    }
    // A text without capital letters is the same text, not a copy.
    const QString minusculas = QString::fromLatin1("pendiente");
    EXPECT_TRUE(TextoPlegado(minusculas).isSharedWith(minusculas));
}
