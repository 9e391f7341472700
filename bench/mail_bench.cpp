// Reading the headers of a 2,000-message mailbox on the local POP3 server (scripts/mail-servers): the mailbox reader's
// GetMessages (one session: LIST, UIDL, TOP n 0 for each message, each header parsed and filtered) beside a bare
// libcurl loop of TOP n 0 on one connection, in the same run. Both talk to a real server, so a busy machine moves
// them a lot: compare medians, and on a shared machine run with --benchmark_enable_random_interleaving=true.
#include "admin/uMgrPop3.h"
#include "platform/rtl/DateTime.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QTemporaryDir>

#include <cstdlib>
#include <unistd.h>

namespace {

// Sets the number of messages written, the message number in the first reading's URL and the last
// n of the bare TOP loop, so both measured readers face the same mailbox.
constexpr int kMensajes = 2000;

// Owns the temporary folder and the servers running in it. Listo becomes true only after the
// start, the change of owner and the first reading have all succeeded, and a benchmark that needs
// the mailbox must test it first.
struct Servidor {
    QTemporaryDir Dir;
    QMap<QString, QString> Estado;
    QString Usuario = QStringLiteral("banco");
    bool Listo = false;

    // The order matters: the start script writes the state file, which gives the mailbox's place,
    // owner, port and password. The messages are written next, and the change of owner comes last
    // so that it covers them too.
    Servidor()
    {
        // The server's mail processes run as another user and must reach the mailbox below this folder.
        QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        const QString estado = Dir.filePath(QStringLiteral("state"));
        const QString cmd = QStringLiteral("'%1/scripts/mail-servers' start '%2' '%3' >/dev/null")
                                .arg(QStringLiteral(OVLN_SOURCE_DIR), estado, Dir.filePath(QStringLiteral("correo")));
        if (std::system(cmd.toLocal8Bit().constData()) != 0)
            return;
        QFile f(estado);
        f.open(QIODevice::ReadOnly);
        // Each line is KEY=value, cut at its first equals sign, so a value may hold others. Lines
        // with no key, such as the empty piece after the last newline, are dropped.
        for (const QByteArray& l : f.readAll().split('\n')) {
            const int eq = l.indexOf('=');
            if (eq > 0)
                Estado.insert(QString::fromUtf8(l.left(eq)), QString::fromUtf8(l.mid(eq + 1)));
        }
        const QString maildir = Estado.value(QStringLiteral("POP3_HOME")) + u'/' + Usuario + QStringLiteral("/Maildir");
        // A Maildir needs these three folders, and a message not yet seen by a mail reader belongs
        // in new.
        for (const char* s : {"/new", "/cur", "/tmp"})
            QDir().mkpath(maildir + QLatin1String(s));
        // One UTC time stamps all the messages. It is formatted with the C locale because a mail
        // Date header needs English day and month names.
        const QDateTime ahora = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < kMensajes; ++i) {
            QFile m(maildir + QStringLiteral("/new/%1").arg(i, 6, 10, QLatin1Char('0')));
            m.open(QIODevice::WriteOnly);
            // Senders go round from cliente0 to cliente9, 200 messages each, so the two addresses
            // that BM_GetMessages lists account for 400 of the 2,000.
            m.write("From: cliente" + QByteArray::number(i % 10) + "@example.com\r\nTo: intercambio@example.com\r\n" +
                    "Date: " + QLocale::c().toString(ahora, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() +
                    " +0000\r\nSubject: Respuesta " + QByteArray::number(i) +
                    "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"L\"\r\n\r\n--L\r\n"
                    "Content-Type: text/plain\r\n\r\nRespuesta\r\n--L\r\nContent-Type: application/xml\r\n"
                    "Content-Disposition: attachment; filename=\"rta.xml\"\r\n\r\n<Respuesta/>\r\n--L--\r\n");
        }
        const QByteArray dueno = Estado.value(QStringLiteral("POP3_UID")).toLatin1() + ":" +
                                 Estado.value(QStringLiteral("POP3_GID")).toLatin1();
        const QByteArray chown = "chown -R " + dueno + " '" +
                                 QFile::encodeName(Estado.value(QStringLiteral("POP3_HOME")) + u'/' + Usuario) + "'";
        // Giving files to another user needs root. For any other user the command is not run and
        // Listo is true at this point.
        Listo = ::geteuid() != 0 || std::system(chown.constData()) == 0;
        // The server indexes a mailbox on its first reading: do it before anything is measured.
        if (Listo) {
            const QByteArray url =
                "pop3://127.0.0.1:" + QByteArray::number(Puerto()) + "/" + QByteArray::number(kMensajes);
            const QByteArray usuario = Usuario.toUtf8(), clave = Clave().toUtf8();
            CURL* c = curl_easy_init();
            curl_easy_setopt(c, CURLOPT_URL, url.constData());
            curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
            curl_easy_setopt(c, CURLOPT_PASSWORD, clave.constData());
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
            // A failed connection, login or request turns Listo back to false, so the benchmarks
            // are skipped instead of timing errors.
            Listo = curl_easy_perform(c) == CURLE_OK;
            curl_easy_cleanup(c);
        }
    }
    // Runs also when the constructor returned early. The body runs before the member Dir is
    // destroyed, so the stop script still finds the state file.
    ~Servidor()
    {
        const QString cmd = QStringLiteral("'%1/scripts/mail-servers' stop '%2'")
                                .arg(QStringLiteral(OVLN_SOURCE_DIR), Dir.filePath(QStringLiteral("state")));
        [[maybe_unused]] const int rc = std::system(cmd.toLocal8Bit().constData());
    }
    int Puerto() const { return Estado.value(QStringLiteral("POP3_PORT")).toInt(); }
    QString Clave() const { return Estado.value(QStringLiteral("POP3_PASSWORD")); }
};

// The servers start at the first call and are shared by the benchmarks that call it. Being static,
// the object is destroyed, and the servers stopped, at program exit.
Servidor& ElServidor()
{
    static Servidor s;
    return s;
}

void BM_GetMessages(benchmark::State& state)
{
    Servidor& s = ElServidor();
    if (!s.Listo) {
        state.SkipWithError("the local mail servers did not start (scripts/mail-servers)");
        return;
    }
    int listados = 0;
    for (auto _ : state) {
        // A new reader each time, so its set-up and its whole session fall within the measured
        // time.
        TMgrPop3 l;
        l.SetHost(QStringLiteral("127.0.0.1"));
        l.SetPort(static_cast<quint16>(s.Puerto()));
        l.SetUsername(s.Usuario);
        l.SetPassword(s.Clave());
        auto f = std::make_unique<TPop3MsgFilterFromAndDate>();
        // The three lists are filled in step: each address has its from date and its to date at
        // the same position.
        f->FromList() << QStringLiteral("cliente1@example.com") << QStringLiteral("cliente2@example.com");
        // A day of margin on both sides keeps the messages in range if midnight passes during the
        // run or the local date differs from the UTC one in the headers.
        f->FromDate() << DateToStr(Date() - 1) << DateToStr(Date() - 1);
        f->ToDate() << DateToStr(Date() + 1) << DateToStr(Date() + 1);
        // The filter is moved into the reader here, so it has to be filled before this line; f is
        // null afterwards.
        l.Filters().AddFilter(std::move(f));
        try {
            l.GetMessages();
        } catch (const Exception& e) {
            state.SkipWithError(e.Message().toStdString().c_str());
            return;
        }
        listados = l.MsgCount();
    }
    state.counters["listados"] = listados;
    state.counters["mensajes"] = kMensajes;
}
BENCHMARK(BM_GetMessages)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)->ReportAggregatesOnly(true);

// The write callback for libcurl: it adds the size to the caller's counter and drops the data. It
// must return the full size, since any other count makes libcurl abort the transfer.
size_t Descartar(char*, size_t size, size_t count, void* bytes)
{
    *static_cast<qint64*>(bytes) += static_cast<qint64>(size * count);
    return size * count;
}

// The floor: the same TOP commands on one connection, nothing parsed.
void BM_TopLoopBare(benchmark::State& state)
{
    Servidor& s = ElServidor();
    if (!s.Listo) {
        state.SkipWithError("the local mail servers did not start (scripts/mail-servers)");
        return;
    }
    const QByteArray url = "pop3://127.0.0.1:" + QByteArray::number(s.Puerto()) + "/";
    const QByteArray usuario = s.Usuario.toUtf8(), clave = s.Clave().toUtf8();
    for (auto _ : state) {
        // A new handle for each iteration puts the connection and login in the measured time.
        // Within the iteration the handle is kept, which lets libcurl reuse the one connection.
        CURL* c = curl_easy_init();
        qint64 bytes = 0;
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, clave.constData());
        // Without a callback libcurl would write the replies to standard output.
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Descartar);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &bytes);
        curl_easy_perform(c);  // LIST
        for (int n = 1; n <= kMensajes; ++n) {
            // POP3 numbers messages from 1, and the final 0 asks for no body lines. The custom
            // request replaces the LIST that this URL would send; libcurl copies the string, so
            // top may end with each turn.
            const QByteArray top = "TOP " + QByteArray::number(n) + " 0";
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, top.constData());
            curl_easy_perform(c);
        }
        curl_easy_cleanup(c);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_TopLoopBare)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

namespace {

// The share of the reader's own work: reading one header and filtering it.
void BM_ParseAndFilterHeader(benchmark::State& state)
{
    const QByteArray cabecera = "Return-Path: <cliente1@example.com>\r\nFrom: cliente1@example.com\r\n"
                                "To: intercambio@example.com\r\nDate: Wed, 10 Mar 2021 10:00:00 +0000\r\n"
                                "Subject: Respuesta 1\r\nMIME-Version: 1.0\r\n"
                                "Content-Type: multipart/mixed; boundary=\"L\"\r\n\r\n";
    // Built once, outside the loop, so only parsing and filtering are timed. The header's sender
    // is the first address and its date, 10 March 2021, lies within the month given.
    TPop3MsgFilterFromAndDate f;
    f.FromList() << QStringLiteral("cliente1@example.com") << QStringLiteral("cliente2@example.com");
    f.FromDate() << QStringLiteral("01/03/2021") << QStringLiteral("01/03/2021");
    f.ToDate() << QStringLiteral("31/03/2021") << QStringLiteral("31/03/2021");
    for (auto _ : state) {
        const net::ReceivedMail m = net::ParseMessage(cabecera, false);
        benchmark::DoNotOptimize(f.PasaFiltro(&m));
    }
}
BENCHMARK(BM_ParseAndFilterHeader)->Unit(benchmark::kMicrosecond);

}  // namespace
