// The printer renderer against the private print server's queues: a printer named exactly is the one printed on,
// an unknown name prints on the default printer; the job is titled as asked.
#include "admin/uDTEComprobantesIMP.h"

#include "platform/print/PrintServer_support.h"
#include "environment/uInicializacion.h"
#include "platform/rtl/Exceptions.h"
#include "printing/uPrinter.h"
#include "printing/uPrntDestPrnt.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

class EntornoImpresion : public TInicializacion {
public:
    QString UsuarioNombre() override { return QStringLiteral("Prueba"); }
    QString GetShortCutTableName() override { return QStringLiteral("TRA71"); }
    QString NameModuleConfigKeys() override { return QStringLiteral("Prueba"); }
    QString GetIdxAccionForm() override { return QStringLiteral("ACCION;FORM"); }
    QString GetDatabaseName() override { return QStringLiteral("dbPrueba"); }
};

QString Imagen()
{
    QFile f(QStringLiteral(OVLN_FIXTURES_DIR "/impresion/factura.xml"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(TEmitirCompPrint, ExactNameElseTheDefaultPrinter)
{
    static int argc = 1;
    static char nombre[] = "prueba";
    static char* argv[] = {nombre, nullptr};
    static QGuiApplication* app = qApp ? nullptr : new QGuiApplication(argc, argv);
    Q_UNUSED(app);
    SetFabricaInicializacion([] { return CrearInicializacion<EntornoImpresion>(); });
    struct Liberar {
        ~Liberar()
        {
            LiberarInicializacion();
            SetFabricaInicializacion({});
        }
    } liberar;
    const PrintServerState st = UsePrintServer();
    ASSERT_FALSE(st.PdfLetterQueue.isEmpty()) << "no print server";
    const QString porDefecto = print::DefaultPrinter();
    ASSERT_FALSE(porDefecto.isEmpty());
    ASSERT_NE(porDefecto, st.PdfLetterQueue);
    const QString macros = MacrosImpresion(EncodeDate(2021, 3, 5), QStringLiteral("A0001000001520"), false, 0, 0,
                                           QStringLiteral("<TED><F>1520</F></TED>"))
                               .join(u'\n');
    const struct {
        QString Destino, Elegida, Impresora;
    } casos[] = {{st.PdfLetterQueue, st.PdfLetterQueue, st.PdfLetterQueue},
                 {QStringLiteral("ImpresoraQueNoExiste"), QString(), porDefecto},
                 {QString(), QString(), porDefecto}};
    for (const auto& c : casos) {
        ResetPrinter();
        TEmitirCompPrint e;
        e.Destino = c.Destino;
        e.Titulo = QStringLiteral("FACA0001000001520");
        e.Imprimir(Imagen(), macros);
        EXPECT_EQ(e.ImpresoraElegida(), c.Elegida) << c.Destino.toStdString();
        auto* prnt = static_cast<TPrntDestPrnt*>(e.DestinoPagina());
        EXPECT_EQ(prnt->Impresora(), c.Impresora) << c.Destino.toStdString();
        ASSERT_FALSE(prnt->Trabajos().isEmpty());
        EXPECT_EQ(JobTitles(prnt->Impresora(), prnt->Trabajos()).value(0), QStringLiteral("FACA0001000001520"));
    }
    ResetPrinter();
}

}  // namespace

namespace {

// A print image the renderer cannot read is a failure of the PDF road, not an empty document.
TEST(TEmitirCompPDF, UnreadableImageFailsAndTheItemIsNotPrinted)
{
    static int argc = 1;
    static char nombre[] = "prueba";
    static char* argv[] = {nombre, nullptr};
    static QGuiApplication* app = qApp ? nullptr : new QGuiApplication(argc, argv);
    Q_UNUSED(app);
    QTemporaryDir dir;
    TEmitirCompPDF e;
    e.Destino = dir.filePath(QStringLiteral("doc.pdf"));
    EXPECT_ANY_THROW(e.Imprimir(QStringLiteral("<XML><PAGINA"), QString()));

    TCompIMP item;
    item.SetTComp(QStringLiteral("FAC"));
    item.SetNComp(QStringLiteral("A0001000001520"));
    item.SetImgTyp(QStringLiteral("esto no es una imagen de impresión"));
    item.SetXmlTimbre(QStringLiteral("<TED/>"));
    bool archivado = false;
    item.SetArchivarPDF([&](const QString&, TCompIMP&) { archivado = true; });
    try {
        item.EmitirComprobante(tdiPDF);
        ADD_FAILURE() << "an unreadable image was printed";
    } catch (const Exception& ex) {
        // The document is named once, with the cause after it.
        EXPECT_EQ(ex.Message(), QStringLiteral("No se pudo imprimir el comprobante FAC A0001000001520: La imagen de "
                                               "impresión no se puede leer."));
    }
    EXPECT_FALSE(item.DTEImpreso);
    EXPECT_FALSE(archivado);
}

}  // namespace
