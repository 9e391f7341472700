// The complement files: names, amounts, enabling, the byte-exact files of the four kinds from the test month, the
// own line of every tax line of a document, the receipts' summary through the temporary table, and the destination
// check and the writing that never leave a half-written file or a probe behind.
#include "registry/uArchivoComplementoRegistro.h"

#include "RegistroPrueba.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace registroprueba;

namespace {

QByteArray Leer(const QString& aRuta)
{
    QFile f(aRuta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

void Escribir(const QString& aRuta, const QByteArray& aBytes)
{
    QFile f(aRuta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
}

// Ticks only the rows of the selection whose ID_COMP is in aIds.
void Seleccionar(TDataSet& aSeleccion, const QSet<int>& aIds)
{
    aSeleccion.First();
    while (!aSeleccion.Eof()) {
        aSeleccion.Edit();
        aSeleccion.FieldByName(QStringLiteral("SELECCIONADO"))
            ->SetAsBoolean(aIds.contains(aSeleccion.FieldByName(QStringLiteral("ID_COMP"))->AsInteger()));
        aSeleccion.Post();
        aSeleccion.Next();
    }
}

}  // namespace

TEST(ArchivoComplemento, NombresPorTipoYPeriodo)
{
    EXPECT_EQ(NombreArchivoComplemento(taNoElectCompras, EncodeDate(2018, 3, 20)),
              QStringLiteral("COMPRA_MANUALES_201803.csv"));
    EXPECT_EQ(NombreArchivoComplemento(taResumenVenta, EncodeDate(2017, 11, 1)),
              QStringLiteral("RESUMEN_VENTA_201711.csv"));
    EXPECT_EQ(NombreArchivoComplemento(taNoElectVentas, EncodeDate(2018, 1, 31)),
              QStringLiteral("VENTA_MANUALES_201801.csv"));
    EXPECT_EQ(NombreArchivoComplemento(taCaracterizacionCompra, EncodeDate(2024, 12, 1)),
              QStringLiteral("CARACTERIZACION_202412.csv"));
    // With the company's RUT first, as every file of a folder companies share.
    EXPECT_EQ(NombreArchivoComplemento(taNoElectVentas, EncodeDate(2024, 3, 1), QStringLiteral(" 76.543.210-k")),
              QStringLiteral("76543210-K_VENTA_MANUALES_202403.csv"));
}

TEST(ArchivoComplemento, FormatearImporteRedondeaAlParYCallaElCero)
{
    const std::pair<const char*, const char*> casos[] = {
        {"0", ""},
        {"0.00", ""},
        {"", ""},
        {"   ", ""},
        {" 1234.4 ", "1234"},
        {"2.5", "2"},
        {"3.5", "4"},
        {"-2.5", "-2"},
        {"-0.4", ""},
        {"1234567.5", "1234568"},
        {"19", "19"},
        {"2147483648", "2147483648"},
        {"1000000000000001", "1000000000000001"},
        {"999999999999999999", "999999999999999999"},
        {"-999999999999999999", "-999999999999999999"},
        {"000", ""},
    };
    for (const auto& [texto, esperado] : casos)
        EXPECT_EQ(FormatearImporte(QLatin1String(texto)), QLatin1String(esperado)) << texto;
    EXPECT_THROW(FormatearImporte(QStringLiteral("1,5x")), Exception);
    EXPECT_EQ(CodigoComplemento(QStringLiteral("0")), QString());
    EXPECT_EQ(CodigoComplemento(QStringLiteral("10")), QStringLiteral("10"));
}

TEST(ArchivoComplemento, GenerarSoloConNombreCsv)
{
    const std::pair<const char*, bool> casos[] = {
        {"", false},          {"   ", false},        {"/tmp/.csv", false},  {"/tmp/a.csv", true},
        {"/tmp/A.CSV", true}, {"/tmp/a.txt", false}, {"/tmp/a.csv ", true}, {"/tmp/csv/", false},
    };
    for (const auto& [destino, habilitado] : casos)
        EXPECT_EQ(GenerarArchivoHabilitado(QLatin1String(destino)), habilitado) << destino;
}

TEST(ArchivoComplemento, EncabezadosExactos)
{
    EXPECT_EQ(EncabezadoComplemento(taCaracterizacionCompra),
              QStringLiteral("Rut-DV;Codigo_Tipo_Doc ;Folio_Doc;TpoTranCompra;Codigo_IVA_E_Imptos"));
    EXPECT_EQ(EncabezadoComplemento(taResumenVenta),
              QStringLiteral("Tipo Docto;Numero de Doctos;Operaciones Exentas;Monto Exento;Montos Netos;Montos de "
                             "IVA;Monto IVA Propio;Monto IVA Terceros;Ley 18.211;Monto Total"));
    EXPECT_EQ(ColumnasComplemento(taNoElectCompras).size(), 28);
    EXPECT_EQ(ColumnasComplemento(taNoElectVentas).size(), 40);
    // The last line too ends in CR LF; what the code page lacks becomes "?".
    EXPECT_EQ(BytesComplemento({QStringLiteral("Razón"), QStringLiteral("a€b✓")}), QByteArray("Raz\xF3n\r\na\x80"
                                                                                              "b?\r\n"));
}

TEST_F(RegistroTest, ArchivosDeLosCuatroTiposByteAByte)
{
    for (TipoArchivoAGenerar tipo : {taNoElectCompras, taNoElectVentas, taCaracterizacionCompra, taResumenVenta}) {
        LiberarModulo();
        Modulo().SetTipoArchivoAGenerar(tipo);
        Modulo().ConsultarComprobantes(Marzo2024());
        const QString nombre = NombreArchivoComplemento(tipo, Marzo2024());
        const QByteArray bytes = BytesComplemento(ContenidoComplemento(Modulo()));
        const QString golden = QStringLiteral(OVLN_FIXTURES_DIR "/registro/complementos/") + nombre;
        if (qEnvironmentVariableIsSet("OVLN_ESCRIBIR_COMPLEMENTOS"))
            Escribir(golden, bytes);
        EXPECT_EQ(bytes, Leer(golden)) << nombre.toStdString();
    }
}

TEST_F(RegistroTest, UnDocumentoConOtroImpuestoEnUnaSolaLinea)
{
    Modulo().SetTipoArchivoAGenerar(taNoElectVentas);
    Modulo().ConsultarComprobantes(Marzo2024());
    Seleccionar(*Modulo().cmdDetalleComprobantes, {1});
    const QStringList lineas = ContenidoComplemento(Modulo());
    // The header and the document once: VAT's rate (column 4), its net and VAT once, its other tax (columns 11 to 13).
    ASSERT_EQ(lineas.size(), 2);
    const QStringList c = lineas[1].split(u';');
    EXPECT_EQ(c[3], QStringLiteral("19"));
    EXPECT_EQ(c[7], QStringLiteral("100000"));
    EXPECT_EQ(c[8], QStringLiteral("19000"));
    EXPECT_EQ(c.mid(10, 3), QStringList({"27", "10", "10000"}));
}

TEST_F(RegistroTest, ResumenDeBoletasPorTablaTemporalIgualQuePorLista)
{
    Modulo().SetTipoArchivoAGenerar(taResumenVenta);
    Modulo().ConsultarComprobantes(Marzo2024());
    const QStringList porLista = ContenidoComplemento(Modulo());
    ASSERT_GT(porLista.size(), 1);
    Modulo().ConsultarComprobantes(Marzo2024());
    Modulo().SetMaximoTerminosFiltro(1);
    EXPECT_EQ(ContenidoComplemento(Modulo()), porLista);
    EXPECT_TRUE(TextoLog().contains(QStringLiteral("SELECT ID FROM #RESUMEN_VENTAS_IDS")));
}

TEST_F(RegistroTest, SeleccionVaciaONingunaMarcada)
{
    Modulo().SetTipoArchivoAGenerar(taNoElectVentas);
    try {
        ValidarSeleccionComplemento(Modulo());
        ADD_FAILURE() << "sin excepción";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No existe información para consultar."));
    }
    Modulo().ConsultarComprobantes(Marzo2024());
    Seleccionar(*Modulo().cmdDetalleComprobantes, {});
    try {
        ValidarSeleccionComplemento(Modulo());
        ADD_FAILURE() << "sin excepción";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Debe seleccionar al menos un comprobante para generar el archivo."));
    }
}

TEST(ArchivoComplemento, DestinoYGrabacion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString destino = dir.filePath(QStringLiteral("nueva/carpeta/VENTA_MANUALES_202403.csv"));
    int preguntas = 0;
    const auto si = [&preguntas] {
        ++preguntas;
        return true;
    };
    // Missing folders are made; the probe does not stay.
    EXPECT_EQ(ValidarDestinoComplemento(destino, si), TResultadoDestino::Valido);
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("nueva/carpeta"))).exists());
    EXPECT_FALSE(QFile::exists(destino + QStringLiteral("PRUEBA")));
    EXPECT_EQ(preguntas, 0);

    GrabarArchivoComplemento(destino, QByteArray("anterior\r\n"));
    EXPECT_EQ(ValidarDestinoComplemento(destino, [] { return false; }), TResultadoDestino::NoSobrescribir);
    EXPECT_EQ(Leer(destino), QByteArray("anterior\r\n"));

    // A write that fails half-way leaves the previous file whole, and no temporary file beside it.
    SetEscrituraComplemento([](QIODevice& d, const QByteArray& b) {
        d.write(b.left(3));
        return qint64(-1);
    });
    EXPECT_THROW(GrabarArchivoComplemento(destino, QByteArray("nuevo contenido\r\n")), Exception);
    SetEscrituraComplemento({});
    EXPECT_EQ(Leer(destino), QByteArray("anterior\r\n"));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("nueva/carpeta"))).entryList(QDir::Files),
              QStringList({"VENTA_MANUALES_202403.csv"}));
    GrabarArchivoComplemento(destino, QByteArray("nuevo\r\n"));
    EXPECT_EQ(Leer(destino), QByteArray("nuevo\r\n"));

    // Under a plain file no folder can be made (a test run as root writes anywhere else).
    const QString archivo = dir.filePath(QStringLiteral("archivo"));
    Escribir(archivo, QByteArray("x"));
    EXPECT_EQ(ValidarDestinoComplemento(archivo + QStringLiteral("/sub/RESUMEN_VENTA_202403.csv"), si),
              TResultadoDestino::SinAcceso);
    EXPECT_EQ(preguntas, 0);
}

TEST(ArchivoComplemento, LaGrabacionQueNoLlegaAlDiscoNoDejaUnArchivoCortado)
{
    // A file smaller than the writer's buffer is taken whole by the write; only sending it to the disk finds the
    // disk full (here a file-size limit below the content's size): the write fails with its reason, the previous
    // file stays whole and no temporary file is left beside it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString destino = dir.filePath(QStringLiteral("VENTA_MANUALES_202403.csv"));
    GrabarArchivoComplemento(destino, QByteArray("anterior\r\n"));
    rlimit antes{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &antes), 0);
    const auto senal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = antes;
    limite.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
    QString mensaje;
    try {
        GrabarArchivoComplemento(destino, QByteArray(4096, 'x'));
    } catch (const Exception& e) {
        mensaje = e.Message();
    }
    setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, senal);
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("No se puede acceder al directorio espesificado. \r\nError: ")))
        << mensaje.toStdString();
    EXPECT_EQ(Leer(destino), QByteArray("anterior\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"VENTA_MANUALES_202403.csv"}));
}

TEST(ArchivoComplemento, MensajeDeArchivoGeneradoPorTipo)
{
    // The registry the file is uploaded to: purchases for the purchase kinds, sales for the sales kinds.
    const QString inicio = QStringLiteral("Archivo generado. Suba la información desde la página del SII, opción:\r\n"
                                          "Carga Masiva de Complemento de Registro de ");
    EXPECT_EQ(MensajeArchivoGenerado(taNoElectCompras), inicio + QStringLiteral("Compra."));
    EXPECT_EQ(MensajeArchivoGenerado(taCaracterizacionCompra), inicio + QStringLiteral("Compra."));
    // The paper documents file also says why its annulled documents are not in it.
    EXPECT_EQ(MensajeArchivoGenerado(taNoElectVentas),
              inicio + QStringLiteral("Venta.\r\nLos documentos anulados no se incluyen en el archivo: un documento "
                                      "anulado no declara importes."));
    EXPECT_EQ(MensajeArchivoGenerado(taResumenVenta), inicio + QStringLiteral("Venta."));
}
