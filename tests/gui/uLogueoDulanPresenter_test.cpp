// The touch login's flow with a fake model and view: the silent attempt's outcomes, the user and company pages,
// Back, Exit, a refused company and a refusing callback; the model's calls on the logon object.

#include "GuiPrueba.h"

#include "foundation/uQxWriteToLog.h"
#include "gui/uLogueoDulanPresenter.h"
#include "platform/db/Recordset.h"
#include "platform/services/LogonAutomationDouble.h"

#include <QDirIterator>
#include <QFile>

using namespace guiprueba;

namespace {

// The model: scripted answers, every call written to Llamadas.
struct ModeloFalso : ILogueoDulanModel {
    // Points at the fixture's list, which the view shares, so calls on both sides land in one
    // sequence and their relative order can be checked. It must be set before any recorded call,
    // since it is dereferenced without a test.
    QStringList* Llamadas = nullptr;
    // Answer of LogWebUser, independent of ErrorSilencioso: false with an empty error and false
    // with a text are different cases for the presenter.
    bool UsuarioSilencioso = false;
    QString ErrorSilencioso;
    QStringList EmpresasAceptadas;  // ids LogWebCompany accepts
    bool UsuarioTecleado = false;
    QList<QPair<QString, QString>> Filas = {{QStringLiteral("EMP01"), QStringLiteral("Empresa Uno")},
                                            {QStringLiteral("EMP02"), QStringLiteral("Empresa Dos")}};

    std::shared_ptr<db::Recordset> Companies() override
    {
        *Llamadas << QStringLiteral("m.Companies");
        // Borrows the logon double just to turn Filas into a recordset. The double dies on return;
        // the shared pointer keeps the recordset alive for the caller.
        services::LogonAutomationDouble d;
        d.CompanyRows = Filas;
        return d.Companies();
    }
    bool LogWebUser(const QString& User, const QString& Password, QString& Error) override
    {
        *Llamadas << QStringLiteral("m.LogWebUser %1 %2").arg(User, Password);
        Error = ErrorSilencioso;
        return UsuarioSilencioso;
    }
    bool LogWebCompany(const QString& Company, QString& Error) override
    {
        *Llamadas << QStringLiteral("m.LogWebCompany ") + Company;
        // With the list left empty every company is refused, which is the default for a test that
        // sets nothing.
        const bool ok = EmpresasAceptadas.contains(Company);
        Error = ok ? QString() : QStringLiteral("La empresa no está disponible.");
        return ok;
    }
    QString LastUserLogued() override { return QStringLiteral("JUAN"); }
    // Names the second row of Filas on purpose: a selection of EMP02 cannot be confused with
    // simply taking the first card.
    QString LastCompanyLogued() override { return QStringLiteral("EMP02"); }
    void DropInterface() override { *Llamadas << QStringLiteral("m.DropInterface"); }
    void Close() override { *Llamadas << QStringLiteral("m.Close"); }
    // Not recorded in Llamadas, like the two getters above, so the exact call lists in the tests
    // leave these reads out.
    QString LogState() override { return QStringLiteral("Servidor No Disponible."); }
    bool LogUser(const QString& User, const QString& Password, QString& Error) override
    {
        *Llamadas << QStringLiteral("m.LogUser %1 %2").arg(User, Password);
        Error = UsuarioTecleado ? QString() : QStringLiteral("Usuario o contraseña inválidos.");
        return UsuarioTecleado;
    }
};

// The view: what the presenter asks of it; ShowView runs the user's script while "shown".
struct VistaFalsa : ILogueoDulanView {
    QStringList* Llamadas = nullptr;
    // Stands in for the person at the screen: it sets the fields and calls the stored handlers.
    // When empty, ShowView returns at once, as if nothing had been pressed.
    std::function<void(VistaFalsa&)> Guion;
    QString FUser, FPassword;
    QList<TCompany> Tarjetas;
    // Index into Tarjetas, -1 for none. Clearing the cards does not reset it, so Company has to
    // check both bounds.
    int Elegida = -1;
    // Written by SuccessfulLog and returned by ShowView, so the presenter's own verdict comes back
    // to it as the result of showing the view.
    bool Aceptada = false;
    TipoDeVista FVista = tvUser;
    std::function<void()> LogUser, LogCompany, Salir, Atras;

    QString User() const override { return FUser; }
    void SetUser(const QString& v) override { FUser = v; }
    QString Password() const override { return FPassword; }
    void SetPassword(const QString& v) override { FPassword = v; }
    const TCompany* Company() const override
    {
        // The pointer refers to an element of Tarjetas, so it is good only until the list next
        // changes. A stale index, such as 1 after the cards are cleared, gives null.
        return Elegida >= 0 && Elegida < Tarjetas.size() ? &Tarjetas[Elegida] : nullptr;
    }
    // Adds a card rather than replacing one, and records nothing; the loading of cards shows in
    // Tarjetas, not in the call list.
    void SetCompany(const TCompany& v) override { Tarjetas << v; }
    void SetOnLogUser(std::function<void()> v) override { LogUser = std::move(v); }
    void SetOnLogCompany(std::function<void()> v) override { LogCompany = std::move(v); }
    void SetOnExitLog(std::function<void()> v) override { Salir = std::move(v); }
    void SetOnPreview(std::function<void()> v) override { Atras = std::move(v); }
    bool ShowView() override
    {
        *Llamadas << QStringLiteral("v.ShowView ") +
                         (FVista == tvUser ? QStringLiteral("usuario") : QStringLiteral("empresas"));
        // Runs synchronously inside ShowView, so every handler the script calls has finished
        // before the presenter gets the result.
        if (Guion)
            Guion(*this);
        return Aceptada;
    }
    void InvalidUser(const QString& AError) override { *Llamadas << QStringLiteral("v.InvalidUser ") + AError; }
    void ShowViewCompanyLog() override { *Llamadas << QStringLiteral("v.ShowViewCompanyLog"); }
    void ShowViewUserLog() override { *Llamadas << QStringLiteral("v.ShowViewUserLog"); }
    void ClearCompanyList() override
    {
        Tarjetas.clear();
        *Llamadas << QStringLiteral("v.ClearCompanyList");
    }
    void SuccessfulLog(bool Value) override
    {
        Aceptada = Value;
        *Llamadas << QStringLiteral("v.SuccessfulLog %1").arg(Value);
    }
    void SelectCompany(const QString& ACompany) override
    {
        // An id with no card leaves Elegida as it was; with repeated ids the last one wins.
        for (int i = 0; i < Tarjetas.size(); ++i)
            if (Tarjetas[i].Id == ACompany)
                Elegida = i;
        *Llamadas << QStringLiteral("v.SelectCompany ") + ACompany;
    }
    void SetNameUserLogued(const QString& v) override { *Llamadas << QStringLiteral("v.Bienvenido ") + v; }
    void EnableUserLog(bool Value) override { *Llamadas << QStringLiteral("v.EnableUserLog %1").arg(Value); }
    TipoDeVista InicializeView() const override { return FVista; }
    void SetInicializeView(TipoDeVista v) override { FVista = v; }
    void Inicializando(bool Value) override { *Llamadas << QStringLiteral("v.Inicializando %1").arg(Value); }
    void Ocultar() override { *Llamadas << QStringLiteral("v.Ocultar"); }
};

// Builds a presenter over the two fakes and runs one login through it. A test sets PrepararModelo
// and Guion first, then calls Presentador and Correr, and reads Llamadas, Retrollamadas and the
// returned Resultado. Modelo and Vista are plain pointers to objects handed over to the presenter,
// so they may be used only while that presenter lives.
class LogueoDulanTest : public GuiTest {
protected:
    QStringList Llamadas;
    ModeloFalso* Modelo = nullptr;
    VistaFalsa* Vista = nullptr;
    std::function<void(ModeloFalso&)> PrepararModelo;
    std::function<void(VistaFalsa&)> Guion;
    // Counts calls to the presenter's third constructor argument; the company cases expect one
    // only when the callback refuses an accepted company.
    int Terminaciones = 0;
    QStringList Retrollamadas;
    bool RespuestaRetrollamada = true;

    std::unique_ptr<TLogueoDulanPresenter> Presentador()
    {
        return std::make_unique<TLogueoDulanPresenter>(
            [this] {
                auto m = std::make_unique<ModeloFalso>();
                m->Llamadas = &Llamadas;
                // Applied after Llamadas is set and before the model is handed over, so the
                // scripted answers are in place for the silent attempt.
                if (PrepararModelo)
                    PrepararModelo(*m);
                Modelo = m.get();
                return m;
            },
            [this] {
                auto v = std::make_unique<VistaFalsa>();
                v->Llamadas = &Llamadas;
                // Copied when the view is made; a script assigned to the fixture later would not
                // reach this view.
                v->Guion = Guion;
                Vista = v.get();
                return v;
            },
            [this] { ++Terminaciones; });
    }

    struct Resultado {
        bool Exito;
        QString User, Companie, Err;
    };
    Resultado Correr(TLogueoDulanPresenter& p, const QString& usuario, const QString& empresa)
    {
        // User and company start as the caller's values and are passed by reference, so the result
        // shows what Logueo changed and what it left alone.
        Resultado r{false, usuario, empresa, QString()};
        p.Logueo(3054, QString(), r.User, r.Companie, r.Err, [this](const QString& u, const QString& c, QString& e) {
            // One entry per call, as user/company: an empty list proves the callback never ran.
            Retrollamadas << u + u'/' + c;
            if (!RespuestaRetrollamada)
                e = QStringLiteral("La empresa no pudo abrirse.");
            return RespuestaRetrollamada;
        });
        // Success is asked of the presenter after Logueo returns; it is not the callback's answer,
        // as the case with a refusing callback shows.
        r.Exito = p.SuccessfulLog();
        return r;
    }

    // Every log file of the test's folder tree.
    QString Log() const
    {
        // Reads the whole tree under OVLN_ROOT on each call. Files that cannot be opened are
        // skipped without failing the test.
        QString texto;
        QDirIterator it(QFile::decodeName(qgetenv("OVLN_ROOT")), {QStringLiteral("*.log")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                texto += QString::fromUtf8(f.readAll());
        }
        return texto;
    }
};

}  // namespace

TEST_F(LogueoDulanTest, TheSilentAttemptDecidesThePage)
{
    // Each row pairs the silent answers with the expected outcome. For example, user accepted but
    // EMP09 refused: no success, empty error, the company page, and the user page disabled. A
    // version error instead gives Cancelo and no page at all.
    struct Caso {
        const char* nombre;
        bool usuario;
        QString error;
        QStringList aceptadas;
        const char* empresa;
        // Outcome.
        bool exito;
        const char* err;
        const char* pagina;  // "" when the view is never shown
        bool atras;          // the way back to the user page
    } casos[] = {
        {"todo aceptado", true, {}, {QStringLiteral("EMP01")}, "EMP01", true, "", "", true},
        {"empresa en blanco", true, {}, {QStringLiteral("-1")}, "   ", true, "", "", true},
        {"empresa rechazada", true, {}, {}, "EMP09", false, "", "empresas", false},
        {"sin error", false, {}, {}, "EMP01", false, "", "usuario", true},
        {"versiones",
         false,
         QStringLiteral("Error: Incompatibilidad de Versiones."),
         {},
         "EMP01",
         false,
         "Cancelo",
         "",
         true},
        {"otro error",
         false,
         QStringLiteral("Servidor caído"),
         {},
         "EMP01",
         false,
         "Servidor No Disponible.",
         "usuario",
         true},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        // The checks below rely on positions 0 and 1 of the list, so nothing may remain from the
        // previous case.
        Llamadas.clear();
        Retrollamadas.clear();
        PrepararModelo = [&](ModeloFalso& m) {
            m.UsuarioSilencioso = k.usuario;
            m.ErrorSilencioso = k.error;
            m.EmpresasAceptadas = k.aceptadas;
        };
        auto p = Presentador();
        const Resultado r = Correr(*p, QStringLiteral("JUAN"), QString::fromUtf8(k.empresa));
        EXPECT_EQ(r.Exito, k.exito);
        EXPECT_EQ(r.Err, QString::fromUtf8(k.err));
        // In each case the silent attempt comes first, with the caller's user and this fixed
        // password.
        EXPECT_EQ(Llamadas.value(0), QStringLiteral("m.LogWebUser JUAN AUTO_LG"));
        const QString pagina = QString::fromUtf8(k.pagina);
        // The filter matches substrings, so ShowViewUserLog and ShowViewCompanyLog would be caught
        // too. Equality therefore also proves that neither was called.
        EXPECT_EQ(Llamadas.filter(QStringLiteral("v.ShowView")),
                  pagina.isEmpty() ? QStringList() : QStringList{QStringLiteral("v.ShowView ") + pagina});
        EXPECT_EQ(Llamadas.contains(QStringLiteral("v.EnableUserLog 0")), !k.atras);
        if (k.exito) {
            // A company of blanks goes to the model and to the callback as -1; any other text goes
            // unchanged.
            const QString empresa =
                QString::fromUtf8(k.empresa).trimmed().isEmpty() ? QStringLiteral("-1") : QString::fromUtf8(k.empresa);
            EXPECT_EQ(Llamadas.value(1), QStringLiteral("m.LogWebCompany ") + empresa);
            EXPECT_EQ(Retrollamadas, QStringList{QStringLiteral("JUAN/") + empresa});
            EXPECT_TRUE(Llamadas.contains(QStringLiteral("v.Ocultar")));
        } else {
            EXPECT_TRUE(Retrollamadas.isEmpty());
        }
        if (pagina == QStringLiteral("empresas")) {
            // The cards are loaded before the view opens, the last company selected.
            EXPECT_EQ(Vista->Tarjetas.size(), 2);
            EXPECT_EQ(p->CompanyId(), QStringLiteral("EMP02"));
        }
        // Destroying the presenter must close the model as its last call. Vista and p are read
        // above this line because neither can be used after it.
        p.reset();
        EXPECT_EQ(Llamadas.last(), QStringLiteral("m.Close"));
    }
}

TEST_F(LogueoDulanTest, ExitAfterAFailedSilentLoginIsCancelled)
{
    // Only the typed login is accepted. The silent one keeps its defaults, false with no error,
    // which leads to the user page where the script runs.
    PrepararModelo = [](ModeloFalso& m) { m.UsuarioTecleado = true; };
    // The user logs on, goes to the company page, then leaves.
    Guion = [](VistaFalsa& v) {
        v.FUser = QStringLiteral("ANA");
        v.FPassword = QStringLiteral("secreta");
        v.LogUser();
        v.Salir();
    };
    auto p = Presentador();
    const Resultado r = Correr(*p, QStringLiteral("JUAN"), QStringLiteral("EMP01"));
    EXPECT_FALSE(r.Exito);
    EXPECT_EQ(r.Err, QStringLiteral("Cancelo"));
    // The typed user replaces the caller's JUAN even though the login was cancelled, while the
    // company stays as it was passed because none was chosen.
    EXPECT_EQ(r.User, QStringLiteral("ANA"));
    EXPECT_EQ(r.Companie, QStringLiteral("EMP01"));
    EXPECT_TRUE(Vista->FPassword.isEmpty());
    EXPECT_FALSE(Vista->Aceptada);
}

TEST_F(LogueoDulanTest, TheUserPageAndBack)
{
    // A refused user: the red text; an accepted one: the welcome, the cards, the last company; Back: the session
    // dropped, the cards cleared, the user page again.
    Guion = [this](VistaFalsa& v) {
        v.FUser = QStringLiteral("JUAN");
        v.FPassword = QStringLiteral("mala");
        v.LogUser();
        // The silent attempt already left entries, so only the last call is compared here; the
        // list is cleared before the next login to allow an exact comparison.
        EXPECT_EQ(Llamadas.last(), QStringLiteral("v.InvalidUser Usuario o contraseña inválidos."));
        EXPECT_TRUE(v.Tarjetas.isEmpty());
        // Changes the answer in the middle of the script, through the pointer the factory kept, so
        // the same view sees a refusal and then an acceptance.
        Modelo->UsuarioTecleado = true;
        v.FPassword = QStringLiteral("buena");
        Llamadas.clear();
        v.LogUser();
        // The order matters: old cards are cleared before the new ones are added, and the
        // selection needs the cards in place. The page changes only when all that is done.
        EXPECT_EQ(Llamadas,
                  (QStringList{QStringLiteral("m.LogUser JUAN buena"), QStringLiteral("v.Bienvenido JUAN"),
                               QStringLiteral("m.Companies"), QStringLiteral("v.ClearCompanyList"),
                               QStringLiteral("v.SelectCompany EMP02"), QStringLiteral("v.ShowViewCompanyLog")}));
        // Guards the indexing below. A failed ASSERT leaves just this lambda, and the test goes on
        // after ShowView.
        ASSERT_EQ(v.Tarjetas.size(), 2);
        EXPECT_EQ(v.Tarjetas[0].Id, QStringLiteral("EMP01"));
        EXPECT_EQ(v.Tarjetas[0].Descripcion, QStringLiteral("Empresa Uno"));
        EXPECT_EQ(v.Company()->Id, QStringLiteral("EMP02"));
        Llamadas.clear();
        v.Atras();
        // The session is dropped before the view returns to the user page, so a new login does not
        // start on top of the old one.
        EXPECT_EQ(Llamadas, (QStringList{QStringLiteral("m.DropInterface"), QStringLiteral("v.ClearCompanyList"),
                                         QStringLiteral("v.ShowViewUserLog")}));
        EXPECT_TRUE(v.Tarjetas.isEmpty());
        EXPECT_TRUE(v.FPassword.isEmpty());
        v.Salir();
    };
    auto p = Presentador();
    // The result is ignored because the checks run inside the script.
    Correr(*p, QStringLiteral("JUAN"), QStringLiteral("EMP01"));
}

TEST_F(LogueoDulanTest, ChoosingACompany)
{
    // Separates two refusals. When the model refuses the company, the login ends as Cancelo with
    // no termination; when the callback refuses, the login still counts as successful with an
    // empty error, termination is requested once and the callback's text goes to the log.
    struct Caso {
        const char* nombre;
        bool aceptada;
        bool respuesta;  // the callback's
        int tarjeta;     // -1: a card without its company
        // Outcome.
        bool exito;
        const char* err;
        int terminaciones;
        const char* linea;  // in the log
    } casos[] = {
        {"aceptada", true, true, 0, true, "", 0, ""},
        {"rechazada", false, true, 0, false, "Cancelo", 0, "la empresa EMP01 fue rechazada"},
        {"retrollamada falsa", true, false, 0, true, "", 1, "La empresa no pudo abrirse."},
        {"tarjeta sin empresa", true, true, -1, false, "Cancelo", 0, "no corresponde a ninguna empresa"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        Llamadas.clear();
        Retrollamadas.clear();
        Terminaciones = 0;
        RespuestaRetrollamada = k.respuesta;
        PrepararModelo = [&](ModeloFalso& m) {
            m.UsuarioTecleado = true;
            if (k.aceptada)
                m.EmpresasAceptadas = {QStringLiteral("EMP01")};
        };
        Guion = [&](VistaFalsa& v) {
            v.FUser = QStringLiteral("JUAN");
            v.FPassword = QStringLiteral("clave-de-juan");
            v.LogUser();
            // The login has just selected EMP02, index 1; this overrides it with card 0, EMP01, or
            // with no card at all.
            v.Elegida = k.tarjeta;
            v.LogCompany();
            // Only the case without a company presses Exit; the refused company reaches Cancelo
            // without it.
            if (k.tarjeta < 0)
                v.Salir();
        };
        auto p = Presentador();
        // EMP09 has no card and is never accepted, so finding EMP01 in the result proves that it
        // came from the chosen card.
        const Resultado r = Correr(*p, QStringLiteral("JUAN"), QStringLiteral("EMP09"));
        EXPECT_EQ(r.Exito, k.exito);
        EXPECT_EQ(r.Err, QString::fromUtf8(k.err));
        EXPECT_EQ(Terminaciones, k.terminaciones);
        if (k.tarjeta >= 0) {
            EXPECT_TRUE(Llamadas.contains(QStringLiteral("m.LogWebCompany EMP01")));
            // The flag follows the model's answer: 1 once the company is accepted, even if the
            // callback then refuses, and 0 when it is rejected.
            EXPECT_TRUE(Llamadas.contains(QStringLiteral("v.Inicializando %1").arg(k.aceptada)));
        }
        if (k.aceptada && k.tarjeta >= 0) {
            EXPECT_EQ(Retrollamadas, QStringList{QStringLiteral("JUAN/EMP01")});
            EXPECT_EQ(r.Companie, QStringLiteral("EMP01"));
        } else {
            EXPECT_TRUE(Retrollamadas.isEmpty());
        }
        if (*k.linea) {
            // Nothing here empties the log between cases, so each row looks for wording of its
            // own.
            EXPECT_TRUE(Log().contains(QString::fromUtf8(k.linea))) << Log().toStdString();
        }
        // The typed password must not reach any log file, whatever the outcome of the case.
        EXPECT_FALSE(Log().contains(QStringLiteral("clave-de-juan")));
    }
}

// The model on the logon object: the domain prefix, the installation as 8-bit text, the server-side login after a
// refused company with the exact arguments, and the password forgotten after Back.
TEST(LogueoDulanModelo, CallsOnTheLogonObject)
{
    auto logon = std::make_shared<services::LogonAutomationDouble>();
    // Refusing the company is what makes the model go on to LogServerUserEx, the third call
    // expected below.
    logon->CompanyResult = false;
    // The values are all different so that each can be recognised in the recorded calls: 0001
    // comes first, 77 from the function near the end, and 1764 last.
    TSesionLogueoDulan s{QStringLiteral("0001"), QStringLiteral("1764"), [] { return quintptr(77); },
                         [] { return QStringLiteral("JUAN"); }, [] { return QStringLiteral("EMP01"); }};
    TLogueoDulanModel m(logon, s);
    EXPECT_EQ(m.LastUserLogued(), QStringLiteral("JUAN"));
    EXPECT_EQ(m.LastCompanyLogued(), QStringLiteral("EMP01"));
    QString error;
    EXPECT_TRUE(m.LogUser(QStringLiteral("JUAN"), QStringLiteral("clave"), error));
    // Still false after the server-side login has been tried.
    EXPECT_FALSE(m.LogWebCompany(QStringLiteral("EMP01"), error));
    EXPECT_EQ(logon->Calls,
              (QStringList{QStringLiteral("LogWebUser|0001|Zelvo\\JUAN|0|clave"), QStringLiteral("LogWebCompany|EMP01"),
                           QStringLiteral("LogServerUserEx|0001|2|Zelvo\\JUAN|clave|EMP01|0|77|20|1764")}));
    logon->Calls.clear();
    m.DropInterface();
    m.LogWebCompany(QStringLiteral("EMP02"), error);
    // After the drop the user is still sent but the password field between the bars is empty, so
    // the model forgets only the password.
    EXPECT_EQ(logon->Calls.last(), QStringLiteral("LogServerUserEx|0001|2|Zelvo\\JUAN||EMP02|0|77|20|1764"));
    logon->State = 15;
    EXPECT_EQ(m.LogState(), QStringLiteral("El usuario se encuentra bloqueado."));
    m.Close();
    // Closing the model ends in DropInterface on the logon object.
    EXPECT_EQ(logon->Calls.last(), QStringLiteral("DropInterface"));

    // Without an installation number there is no logon object: its operations fail with a message.
    TLogueoDulanModel sin(logon, TSesionLogueoDulan{});
    // Here the failure is an exception, not a false result with a text in error.
    EXPECT_THROW(sin.LogWebUser(QStringLiteral("JUAN"), QStringLiteral("x"), error), Exception);
    // Closing must still work without an installation number; an exception here would fail the
    // test.
    sin.Close();
}
