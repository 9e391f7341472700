// The POP3 mailbox reader: the filters and the safe names (tables), and against the local dovecot which messages
// are read, where their attachments land, that nothing is deleted, a refused logon, a mailbox that changes between
// listing and saving, TLS as the company asks and the size bound.
#include "admin/uMgrPop3.h"

#include "platform/net/MailTestServers.h"
#include "platform/net/Pop3Client.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

using mailtest::Info;

// --- Safe names -----------------------------------------------------------------------------------------------------

TEST(NombreArchivoSeguro, KeepsTheLastPartAndRefusesWhatIsNotAName)
{
    const struct {
        QString Entrada, Salida;
    } casos[] = {
        {QStringLiteral("respuesta.xml"), QStringLiteral("respuesta.xml")},
        {QStringLiteral("../../x.xml"), QStringLiteral("x.xml")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("C:\\temp\\..\\rta.xml"), QStringLiteral("rta.xml")},
        {QStringLiteral("a\tb\nc\x7f.xml"), QStringLiteral("a_b_c_.xml")},
        {QString(), QString()},
        {QStringLiteral("."), QString()},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("dir/"), QString()},
        {QStringLiteral("   "), QString()},
    };
    for (const auto& c : casos)
        EXPECT_EQ(NombreArchivoSeguro(c.Entrada), c.Salida) << c.Entrada.toStdString();
    EXPECT_EQ(CarpetaRemitente(QStringLiteral("  Cliente@Uno.CL ")), QStringLiteral("cliente@uno.cl"));
    EXPECT_EQ(CarpetaRemitente(QStringLiteral("../..")), QString());
}

TEST(MgrPop3, SavingOneMessageKeepsTheExtensionAskedFor)
{
    QTemporaryDir dir;
    TMgrPop3 l;
    l.SetDirAttachments(dir.path());
    EXPECT_TRUE(l.DirAttachments().endsWith(u'/'));
    net::ReceivedMail m;
    m.FromAddress = QStringLiteral("Cliente@Uno.example");
    m.Attachments = {{QStringLiteral("a.xml"), "A"},
                     {QStringLiteral("b.pdf"), "B"},
                     {QStringLiteral("c.XML"), "C"},
                     {QStringLiteral("xml"), "D"}};
    l.SaveAttachments(m, QStringLiteral(".Xml"));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("cliente@uno.example"))).entryList(QDir::Files),
              QStringList({QStringLiteral("a.xml"), QStringLiteral("c.XML")}));
    net::ReceivedMail sinAdjuntos;
    sinAdjuntos.FromAddress = QStringLiteral("otro@uno.example");
    l.SaveAttachments(sinAdjuntos, QString());
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("otro@uno.example"))).exists());
}

// --- Filters --------------------------------------------------------------------------------------------------------

class FiltrosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The message's day is taken in the installation's time zone.
        const char* tz = std::getenv("TZ");
        FTz = tz ? QByteArray(tz) : QByteArray();
        ::setenv("TZ", "America/Santiago", 1);
        ::tzset();
    }
    void TearDown() override
    {
        if (FTz.isEmpty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", FTz.constData(), 1);
        ::tzset();
    }
    static net::ReceivedMail Mensaje(const QString& de, const QDateTime& fecha)
    {
        net::ReceivedMail m;
        m.FromAddress = de;
        m.Date = fecha;
        return m;
    }
    QByteArray FTz;
};

TEST_F(FiltrosTest, SenderComparedTrimmedAndByCaseAsAsked)
{
    const struct {
        QString Remitente, Entrada;
        bool SinMayusculas, ConMayusculas;
    } casos[] = {
        {QStringLiteral("cliente@uno.cl"), QStringLiteral("cliente@uno.cl"), true, true},
        {QStringLiteral("CLIENTE@Uno.cl"), QStringLiteral("cliente@uno.cl"), true, false},
        {QStringLiteral("  cliente@uno.cl "), QStringLiteral(" cliente@uno.cl"), true, true},
        {QStringLiteral(" Cliente@uno.cl"), QStringLiteral("cliente@uno.cl  "), true, false},
        {QStringLiteral("otro@uno.cl"), QStringLiteral("cliente@uno.cl"), false, false},
        {QString(), QStringLiteral("cliente@uno.cl"), false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Remitente.toStdString());
        TPop3MsgFilterFrom f;
        f.FromList() << QStringLiteral("nadie@dos.cl") << c.Entrada;
        const net::ReceivedMail m = Mensaje(c.Remitente, QDateTime::currentDateTimeUtc());
        EXPECT_EQ(f.PasaFiltro(&m), c.SinMayusculas);
        f.SetCaseSensitive(true);
        EXPECT_EQ(f.PasaFiltro(&m), c.ConMayusculas);
    }
    TPop3MsgFilterFrom f;
    f.FromList() << QStringLiteral("cliente@uno.cl");
    EXPECT_FALSE(f.PasaFiltro(nullptr));
}

TEST_F(FiltrosTest, DateWindowInLocalTimeWithUnpairedAndEmptyLists)
{
    const QTimeZone santiago("America/Santiago");
    const auto local = [&](int y, int mo, int d, int h, int mi) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), santiago).toUTC();
    };
    const struct {
        const char* Caso;
        QStringList Desde, Hasta;
        QDateTime Fecha;
        bool Pasa;
    } casos[] = {
        {"23:59 of the FromDate day",
         {QStringLiteral("10/03/2021")},
         {QStringLiteral("15/03/2021")},
         local(2021, 3, 10, 23, 59),
         true},
        {"the day before",
         {QStringLiteral("10/03/2021")},
         {QStringLiteral("15/03/2021")},
         local(2021, 3, 9, 23, 59),
         false},
        {"00:00 of the ToDate day",
         {QStringLiteral("10/03/2021")},
         {QStringLiteral("15/03/2021")},
         local(2021, 3, 15, 0, 0),
         true},
        {"the day after ToDate",
         {QStringLiteral("10/03/2021")},
         {QStringLiteral("15/03/2021")},
         local(2021, 3, 16, 0, 0),
         false},
        // 01:30 UTC on the 11th is still the 10th in Santiago.
        {"UTC next day, local FromDate day",
         {QStringLiteral("10/03/2021")},
         {QStringLiteral("10/03/2021")},
         QDateTime(QDate(2021, 3, 11), QTime(1, 30), Qt::UTC),
         true},
        {"unpaired: any FromDate and any ToDate",
         {QStringLiteral("20/03/2021"), QStringLiteral("01/03/2021")},
         {QStringLiteral("02/03/2021"), QStringLiteral("31/03/2021")},
         local(2021, 3, 12, 12, 0),
         true},
        {"empty FromDate", {}, {QStringLiteral("31/03/2021")}, local(2021, 3, 12, 12, 0), false},
        {"empty ToDate", {QStringLiteral("01/03/2021")}, {}, local(2021, 3, 12, 12, 0), false},
        {"no date", {QStringLiteral("01/03/2021")}, {QStringLiteral("31/03/2021")}, QDateTime(), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        TPop3MsgFilterFromAndDate f;
        f.FromList() << QStringLiteral("cliente@uno.cl");
        f.FromDate() = c.Desde;
        f.ToDate() = c.Hasta;
        const net::ReceivedMail m = Mensaje(QStringLiteral("Cliente@uno.cl"), c.Fecha);
        EXPECT_EQ(f.PasaFiltro(&m), c.Pasa);
        const net::ReceivedMail otro = Mensaje(QStringLiteral("otro@uno.cl"), c.Fecha);
        EXPECT_FALSE(f.PasaFiltro(&otro));
    }
}

TEST_F(FiltrosTest, AnInvalidDateRaisesAndFiltersAreAndedInOrder)
{
    TPop3MsgFilterFromAndDate f;
    f.FromList() << QStringLiteral("cliente@uno.cl");
    f.FromDate() << QStringLiteral("31/02/2021");
    f.ToDate() << QStringLiteral("31/03/2021");
    const net::ReceivedMail m = Mensaje(QStringLiteral("cliente@uno.cl"), QDateTime::currentDateTimeUtc());
    EXPECT_THROW(f.PasaFiltro(&m), EConvertError);

    TPop3MsgFilters filtros;
    EXPECT_TRUE(filtros.PasaFiltros(&m));  // no filter: every message
    auto de = std::make_unique<TPop3MsgFilterFrom>();
    de->FromList() << QStringLiteral("otro@uno.cl");
    EXPECT_EQ(filtros.AddFilter(std::move(de)), 0);
    auto invalido = std::make_unique<TPop3MsgFilterFromAndDate>();
    invalido->FromList() << QStringLiteral("cliente@uno.cl");
    invalido->FromDate() << QStringLiteral("no es fecha");
    EXPECT_EQ(filtros.AddFilter(std::move(invalido)), 1);
    EXPECT_EQ(filtros.Name(1), QStringLiteral("TPop3MsgFilterFromAndDate"));
    // The first filter refuses: the second, which would raise, is not asked.
    EXPECT_FALSE(filtros.PasaFiltros(&m));
}

// --- Against the POP3 server ----------------------------------------------------------------------------------------

struct Adjunto {
    QString Nombre;
    QByteArray Contenido;
};

QByteArray Mensaje(const QString& de, const QDateTime& fecha, const QList<Adjunto>& adjuntos, int relleno = 0)
{
    QByteArray m = "From: " + de.toUtf8() + "\r\nTo: intercambio@example.com\r\nDate: " +
                   QLocale::c().toString(fecha.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() +
                   " +0000\r\nSubject: Respuesta\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"LIMITE\"\r\n\r\n"
                   "--LIMITE\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nRespuesta adjunta\r\n" +
                   QByteArray(relleno, 'x') + "\r\n";
    for (const Adjunto& a : adjuntos)
        m += "--LIMITE\r\nContent-Type: application/xml\r\nContent-Disposition: attachment; filename=\"" +
             a.Nombre.toUtf8() + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + a.Contenido.toBase64() + "\r\n";
    return m + "--LIMITE--\r\n";
}

class Pop3CorreoTest : public mailtest::ServersTest {
protected:
    void SetUp() override
    {
        ServersTest::SetUp();
        if (HasFatalFailure())
            return;
        Buzon = mailtest::Mailbox::Create();
        Hoy = QDateTime::currentDateTimeUtc();
    }

    // A reader of the test mailbox awaiting answers from `remitentes` since yesterday.
    std::unique_ptr<TMgrPop3> Lector(const QStringList& remitentes)
    {
        auto l = std::make_unique<TMgrPop3>();
        l->SetHost(QStringLiteral("127.0.0.1"));
        l->SetPort(static_cast<quint16>(Info().Port(QStringLiteral("POP3_PORT"))));
        l->SetUsername(Buzon.User);
        l->SetPassword(Info().Get(QStringLiteral("POP3_PASSWORD")));
        l->SetArchivoCA(Info().Get(QStringLiteral("MAIL_CA")));
        l->SetDirAttachments(Carpeta.filePath(QStringLiteral("RtaCLI")));
        auto f = std::make_unique<TPop3MsgFilterFromAndDate>();
        for (const QString& r : remitentes) {
            f->FromList() << r;
            f->FromDate() << DateToStr(Date() - 1);
            f->ToDate() << DateToStr(Date());
        }
        l->Filters().AddFilter(std::move(f));
        return l;
    }

    QByteArray Leer(const QString& relativo) const
    {
        QFile f(Carpeta.filePath(QStringLiteral("RtaCLI/") + relativo));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no existe)");
    }
    QStringList Archivos() const
    {
        QStringList out;
        QDir base(Carpeta.path());
        std::function<void(const QString&)> recorrer = [&](const QString& d) {
            for (const QFileInfo& i : QDir(d).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (i.isDir())
                    recorrer(i.filePath());
                else
                    out << base.relativeFilePath(i.filePath());
            }
        };
        recorrer(base.path());
        out.sort();
        return out;
    }

    mailtest::Mailbox Buzon;
    QDateTime Hoy;
    QTemporaryDir Carpeta;
};

TEST_F(Pop3CorreoTest, OnlyAwaitedSendersAreReadAndFiledPerSenderWithSafeUniqueNames)
{
    Buzon.Put(QStringLiteral("01"), Mensaje(QStringLiteral("Cliente Uno <Cliente@Uno.example>"), Hoy,
                                            {{QStringLiteral("rta.xml"), "uno-1"}}));
    Buzon.Put(QStringLiteral("02"),
              Mensaje(QStringLiteral("spam@otro.example"), Hoy, {{QStringLiteral("rta.xml"), "x"}}));
    Buzon.Put(QStringLiteral("03"),
              Mensaje(QStringLiteral("cliente@uno.example"), Hoy,
                      {{QStringLiteral("rta.xml"), "uno-2"}, {QStringLiteral("rta.xml"), "uno-3"}}));
    Buzon.Put(QStringLiteral("04"),
              Mensaje(QStringLiteral("dos@cliente.example"), Hoy, {{QStringLiteral("../../x.xml"), "dos"}}));
    Buzon.Put(QStringLiteral("05"), Mensaje(QStringLiteral("dos@cliente.example"), Hoy.addDays(-5),
                                            {{QStringLiteral("viejo.xml"), "viejo"}}));
    auto l = Lector({QStringLiteral("cliente@uno.example"), QStringLiteral("dos@cliente.example")});
    l->GetMessages();
    ASSERT_EQ(l->MsgCount(), 3);
    EXPECT_EQ(l->GetMsgId(0), QStringLiteral("1"));
    EXPECT_EQ(l->GetMsgId(1), QStringLiteral("3"));
    EXPECT_EQ(l->GetMsgId(2), QStringLiteral("4"));
    l->SaveAttachments();
    EXPECT_EQ(Archivos(), QStringList({QStringLiteral("RtaCLI/cliente@uno.example/0_rta.xml"),
                                       QStringLiteral("RtaCLI/cliente@uno.example/1_rta.xml"),
                                       QStringLiteral("RtaCLI/cliente@uno.example/rta.xml"),
                                       QStringLiteral("RtaCLI/dos@cliente.example/x.xml")}));
    EXPECT_EQ(Leer(QStringLiteral("cliente@uno.example/rta.xml")), QByteArray("uno-1"));
    EXPECT_EQ(Leer(QStringLiteral("cliente@uno.example/0_rta.xml")), QByteArray("uno-2"));
    EXPECT_EQ(Leer(QStringLiteral("cliente@uno.example/1_rta.xml")), QByteArray("uno-3"));

    // Nothing was deleted: a second reader finds the same messages.
    auto otra = Lector({QStringLiteral("cliente@uno.example"), QStringLiteral("dos@cliente.example")});
    otra->GetMessages();
    EXPECT_EQ(otra->MsgCount(), 3);
    EXPECT_EQ(otra->GetMsgId(2), QStringLiteral("4"));
}

// An awaited sender's message without a date is left out by the date filter, and said: sender, subject and what to
// do; another sender's is left out unsaid, and a dated answer is read as ever.
TEST_F(Pop3CorreoTest, AnAwaitedAnswerWithoutADateIsSaidNotDropped)
{
    const auto sinFecha = [](QByteArray m) {
        const qsizetype desde = m.indexOf("Date: ");
        return m.remove(desde, m.indexOf("\r\n", desde) + 2 - desde);
    };
    Buzon.Put(QStringLiteral("01"), sinFecha(Mensaje(QStringLiteral("Cliente Uno <cliente@uno.example>"), Hoy,
                                                     {{QStringLiteral("rta.xml"), "uno"}})));
    Buzon.Put(QStringLiteral("02"),
              sinFecha(Mensaje(QStringLiteral("spam@otro.example"), Hoy, {{QStringLiteral("x.xml"), "x"}})));
    Buzon.Put(QStringLiteral("03"),
              Mensaje(QStringLiteral("cliente@uno.example"), Hoy, {{QStringLiteral("rta.xml"), "dos"}}));
    auto l = Lector({QStringLiteral("cliente@uno.example")});
    l->GetMessages();
    ASSERT_EQ(l->MsgCount(), 1);
    EXPECT_EQ(l->GetMsgId(0), QStringLiteral("3"));
    EXPECT_EQ(l->RespuestasSinFecha(),
              QStringList{TextoRespuestaSinFecha(QStringLiteral("cliente@uno.example"), QStringLiteral("Respuesta"))});
    EXPECT_TRUE(l->RespuestasSinFecha().value(0).contains(QStringLiteral("pida al cliente")));
}

// An answer whose XML attachment is cut short is said (sender, subject, attachment, why) and not filed as read; the
// message stays in the mailbox, so the next reading takes it again and says it again. Its sound attachments are filed.
TEST_F(Pop3CorreoTest, AnAnswerCutShortIsSaidAndLeftInTheMailbox)
{
    const QByteArray entera = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<RespuestaDTE version=\"1.0\"/>\n";
    const QByteArray cortada = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<RespuestaDTE version=\"1.0\">"
                               "<Resultado><Caratula><RutResponde>7";
    Buzon.Put(QStringLiteral("01"), Mensaje(QStringLiteral("Ferretería Ñuñoa <dte@ferrenunoa.example>"), Hoy,
                                            {{QStringLiteral("acuse.xml"), entera},
                                             {QStringLiteral("respuesta.xml"), cortada},
                                             {QStringLiteral("vacia.xml"), QByteArray()},
                                             {QStringLiteral("nota.xml"), "no es xml"}}));
    for (int vez = 0; vez < 2; ++vez) {
        auto l = Lector({QStringLiteral("dte@ferrenunoa.example")});
        l->GetMessages();
        ASSERT_EQ(l->MsgCount(), 1) << vez;
        l->SaveAttachments();
        const QStringList lineas = l->AdjuntosIlegibles();
        ASSERT_EQ(lineas.size(), 2) << lineas.join(u'\n').toStdString();
        EXPECT_TRUE(lineas[0].startsWith(QStringLiteral("No se pudo leer la respuesta de dte@ferrenunoa.example "
                                                        "(asunto \"Respuesta\"): su adjunto respuesta.xml está "
                                                        "incompleto o dañado (")))
            << lineas[0].toStdString();
        EXPECT_TRUE(lineas[0].endsWith(QStringLiteral("). El mensaje queda en la casilla de correo y se leerá de nuevo "
                                                      "en la próxima recepción; si sigue igual, pida al cliente que "
                                                      "envíe su respuesta de nuevo.")))
            << lineas[0].toStdString();
        EXPECT_TRUE(lineas[1].contains(QStringLiteral("su adjunto vacia.xml está incompleto o dañado")))
            << lineas[1].toStdString();
        for (const QString& linea : lineas)
            for (const char* ingles : {"Premature", "expected", "Extra content", "Couldn't"})
                EXPECT_FALSE(linea.contains(QLatin1String(ingles), Qt::CaseInsensitive)) << linea.toStdString();
        EXPECT_EQ(Archivos(), QStringList({QStringLiteral("RtaCLI/dte@ferrenunoa.example/acuse.xml"),
                                           QStringLiteral("RtaCLI/dte@ferrenunoa.example/nota.xml")}))
            << vez;
        QDir(Carpeta.filePath(QStringLiteral("RtaCLI"))).removeRecursively();
    }
}

TEST_F(Pop3CorreoTest, AMessageDeletedBetweenListingAndSavingMovesNothingToAnotherSender)
{
    Buzon.Put(QStringLiteral("01"),
              Mensaje(QStringLiteral("uno@cliente.example"), Hoy, {{QStringLiteral("a.xml"), "A"}}));
    Buzon.Put(QStringLiteral("02"),
              Mensaje(QStringLiteral("otro@cliente.example"), Hoy, {{QStringLiteral("b.xml"), "B"}}));
    Buzon.Put(QStringLiteral("03"),
              Mensaje(QStringLiteral("tres@cliente.example"), Hoy, {{QStringLiteral("c.xml"), "C"}}));
    Buzon.Put(QStringLiteral("04"),
              Mensaje(QStringLiteral("uno@cliente.example"), Hoy, {{QStringLiteral("d.xml"), "D"}}));
    auto l = Lector({QStringLiteral("uno@cliente.example"), QStringLiteral("tres@cliente.example")});
    l->GetMessages();
    ASSERT_EQ(l->MsgCount(), 3);
    ASSERT_TRUE(Buzon.Remove(QStringLiteral("01")));
    l->SaveAttachments();
    EXPECT_EQ(Archivos(), QStringList({QStringLiteral("RtaCLI/tres@cliente.example/c.xml"),
                                       QStringLiteral("RtaCLI/uno@cliente.example/d.xml")}));
}

// Whether this process holds a TCP socket towards the server's port.
bool ConexionAbierta(int puerto)
{
    QSet<QByteArray> nodos;
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char destino[256] = {};
        const QByteArray ruta = QByteArray("/proc/self/fd/") + fd.toLatin1();
        const ssize_t n = ::readlink(ruta.constData(), destino, sizeof destino - 1);
        const QByteArray nombre(destino, n > 0 ? n : 0);
        if (nombre.startsWith("socket:["))
            nodos.insert(nombre.mid(8).chopped(1));
    }
    QFile f(QStringLiteral("/proc/net/tcp"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray remoto = ":" + QByteArray::number(puerto, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& linea : f.readAll().split('\n')) {
        const QList<QByteArray> c = linea.simplified().split(' ');
        if (c.size() > 9 && c[2].endsWith(remoto) && nodos.contains(c[9]))
            return true;
    }
    return false;
}

TEST_F(Pop3CorreoTest, AWrongPasswordRaisesAndLeavesNoConnection)
{
    Buzon.Put(QStringLiteral("01"),
              Mensaje(QStringLiteral("uno@cliente.example"), Hoy, {{QStringLiteral("a.xml"), "A"}}));
    auto l = Lector({QStringLiteral("uno@cliente.example")});
    l->SetPassword(QStringLiteral("incorrecta"));
    try {
        l->GetMessages();
        ADD_FAILURE() << "no exception";
    } catch (const net::EPop3Error& e) {
        EXPECT_FALSE(e.ConnectFailure());
        EXPECT_FALSE(e.Message().contains(QStringLiteral("incorrecta")));
        // Said in Spanish; the mail library's own words are kept for the log.
        EXPECT_EQ(e.Message(), QStringLiteral("El servidor de correo no aceptó el usuario o la contraseña."));
        EXPECT_FALSE(e.Detail().isEmpty());
        EXPECT_FALSE(e.Detail().contains(QStringLiteral("incorrecta")));
    }
    EXPECT_EQ(l->MsgCount(), 0);
    const int puerto = Info().Port(QStringLiteral("POP3_PORT"));
    bool abierta = true;
    for (int i = 0; i < 600 && (abierta = ConexionAbierta(puerto)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(abierta);
}

TEST_F(Pop3CorreoTest, TlsWhenTheCompanyAsksAndOversizedMessagesSkipped)
{
    Buzon.Put(QStringLiteral("01"),
              Mensaje(QStringLiteral("uno@cliente.example"), Hoy, {{QStringLiteral("a.xml"), "A"}}));
    Buzon.Put(QStringLiteral("02"),
              Mensaje(QStringLiteral("uno@cliente.example"), Hoy, {{QStringLiteral("grande.xml"), "G"}}, 200000));
    auto l = Lector({QStringLiteral("uno@cliente.example")});
    l->SetUsaSSL(true);  // STLS on the ordinary port, certificate checked
    l->SetTamanoMaximo(100000);
    l->GetMessages();
    EXPECT_EQ(l->MsgCount(), 2);
    l->SaveAttachments();
    EXPECT_EQ(Archivos(), QStringList({QStringLiteral("RtaCLI/uno@cliente.example/a.xml")}));

    // Without the test authority the session cannot be secured: it fails before logging on.
    l->SetArchivoCA(QString());
    try {
        l->GetMessages();
        ADD_FAILURE() << "no exception";
    } catch (const net::EPop3Error& e) {
        EXPECT_TRUE(e.ConnectFailure()) << e.Message().toStdString();
    }
}

}  // namespace
