// The data grid grouped by state (TDBGridJw-agrupada.png): group rows with their counts, one group collapsed, group
// footers counting the documents and summing the amounts, the grid footer under it, the check column, a link
// column (one row's link turned off and black by the style hook), a multi-line detail cell, a bold amount on a
// coloured background, and a button column.

#include "controls/UCWDBGridJw.h"
#include "controls/uPieGrillaJw.h"
#include "platform/dataset/MemData.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <QVBoxLayout>

int GrillaAgrupada(const QDir& destino)
{
    TMemData t;
    t.AddField<TBooleanField>(QStringLiteral("SEL"))->SetDisplayLabel(QStringLiteral("Sel."));
    t.AddField<TStringField>(QStringLiteral("ESTADO"), 12)->SetDisplayLabel(QStringLiteral("Estado"));
    t.AddField<TIntegerField>(QStringLiteral("FOLIO"))->SetDisplayLabel(QStringLiteral("Folio"));
    t.AddField<TStringField>(QStringLiteral("RAZON"), 40)->SetDisplayLabel(QStringLiteral("Razón social"));
    t.AddField<TFloatField>(QStringLiteral("MONTO"))->SetDisplayFormat(QStringLiteral("#,###,###,###,##0."));
    t.FieldByName(QStringLiteral("MONTO"))->SetDisplayLabel(QStringLiteral("Importe"));
    t.AddField<TStringField>(QStringLiteral("DETALLE"), 200)->SetDisplayLabel(QStringLiteral("Detalle"));
    t.AddField<TStringField>(QStringLiteral("XML"), 6)->SetDisplayLabel(QStringLiteral("XML"));
    t.Open();
    const struct {
        bool sel;
        const char* estado;
        int folio;
        const char* razon;
        double monto;
        const char* detalle;
    } filas[] = {
        {true, "Pendiente", 1021, "Comercial Ejemplo Ltda.", 1234567.6, ""},
        {false, "Pendiente", 1022, "Servicios Generales EMP02", 89500, "Monto distinto.\r\nFecha distinta.\r\n"},
        {false, "Enviado", 1018, "Distribuidora EMP03", 45000, ""},
        {true, "Enviado", 1019, "Importadora EMP04", 310200.4, "Documento inexistente en el registro."},
        {false, "Rechazado", 1015, "Comercial Ejemplo Ltda.", 12000, ""},
        {false, "Rechazado", 1016, "Ferretería EMP05", 7300, ""},
    };
    for (const auto& f : filas) {
        t.Append();
        t.FieldByName(QStringLiteral("SEL"))->SetAsBoolean(f.sel);
        t.FieldByName(QStringLiteral("ESTADO"))->SetAsString(QString::fromUtf8(f.estado));
        t.FieldByName(QStringLiteral("FOLIO"))->SetAsInteger(f.folio);
        t.FieldByName(QStringLiteral("RAZON"))->SetAsString(QString::fromUtf8(f.razon));
        t.FieldByName(QStringLiteral("MONTO"))->SetAsFloat(f.monto);
        t.FieldByName(QStringLiteral("DETALLE"))->SetAsString(QString::fromUtf8(f.detalle));
        t.FieldByName(QStringLiteral("XML"))->SetAsString(QStringLiteral("XML"));
        t.Post();
    }
    t.First();
    TDataSource fuente(&t);

    QWidget ventana;
    ventana.setWindowTitle(QStringLiteral("TDBGridJw agrupada"));
    ventana.resize(860, 420);
    auto* caja = new QVBoxLayout(&ventana);
    caja->setContentsMargins(4, 4, 4, 4);
    caja->setSpacing(0);
    auto* grid = new TDBGridJw(&ventana);
    caja->addWidget(grid);
    grid->SetDataSource(&fuente);
    grid->SetReadOnly(true);
    grid->SetColumnaMarca(QStringLiteral("SEL"));
    grid->SetColumnaEnlace(QStringLiteral("FOLIO"));
    grid->SetColumnaMultilinea(QStringLiteral("DETALLE"));
    grid->SetColumnaBoton(QStringLiteral("XML"), QString());
    grid->OnEstiloCelda = [](const TRegistroGrilla& r, TField* campo, TEstiloCelda& e) {
        if (campo->FieldName() == QStringLiteral("FOLIO") &&
            r.Texto(QStringLiteral("FOLIO")) == QStringLiteral("1019")) {
            e.Color = Qt::black;
            e.Subrayado = false;
            e.Enlace = false;
        }
        if (campo->FieldName() == QStringLiteral("MONTO") && r.Valor(QStringLiteral("MONTO")).ToDouble() > 1000000) {
            e.Negrita = true;
            e.Fondo = QColor(0xFF, 0xF2, 0xB3);
        }
    };
    grid->AgruparPor({QStringLiteral("ESTADO")}, true);
    grid->OrdenarPor({{QStringLiteral("FOLIO"), true}});
    grid->AgregarResumen({QStringLiteral("FOLIO"), trConteo, QStringLiteral("Documentos: ,0")});
    grid->AgregarResumen({QStringLiteral("MONTO"), trSuma, QStringLiteral("#,###,###,###,##0.")});
    grid->setColumnWidth(0, 40);
    grid->setColumnWidth(2, 120);
    grid->setColumnWidth(3, 190);
    grid->setColumnWidth(4, 100);
    grid->setColumnWidth(5, 230);
    grid->setColumnWidth(6, 60);
    // Rechazado collapsed.
    for (int f = 0; f < grid->model()->rowCount(); ++f)
        if (grid->Agrupacion()->ClaseFila(f) == GroupedTableModel::cfGrupo &&
            grid->model()->index(f, 0).data().toString().contains(QStringLiteral("Rechazado")))
            grid->Agrupacion()->SetExpandido(f, false);
    ventana.show();
    ventana.activateWindow();
    QCoreApplication::processEvents();
    const QString archivo = destino.filePath(QStringLiteral("TDBGridJw-agrupada.png"));
    if (!ventana.grab().save(archivo)) {
        QTextStream(stderr) << "No se pudo escribir " << archivo << "\n";
        return 1;
    }
    return 0;
}
