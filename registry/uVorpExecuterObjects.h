#pragma once
// The arguments of the suite's query-report program ("Vorplex.exe", in the installation's system folder) and the
// data that name one card (ficha) of it. The program itself does not exist on this platform: a start that fails is
// logged and nothing is shown, as the shell's start went unchecked.

#include <QString>
#include <QStringList>

#include <functional>

// The program's arguments; the process keeps one (VorpWinExe()) with the values of the last request.
class TVorpWinExe {
public:
    QString Param1() const { return FParam1; }
    void SetParam1(const QString& v) { FParam1 = v; }
    int QueryId() const { return FQueryId; }
    void SetQueryId(int v) { FQueryId = v; }
    QString Usuario() const { return FUsuario; }
    void SetUsuario(const QString& v) { FUsuario = v; }
    int CompanyId() const { return FCompanyId; }
    void SetCompanyId(int v) { FCompanyId = v; }
    int ProcessMenu() const { return FProcessMenu; }
    void SetProcessMenu(int v) { FProcessMenu = v; }
    QString Clave() const { return FClave; }
    void SetClave(const QString& v) { FClave = v; }
    QString NumeroInstalacion() const { return FNumeroInstalacion; }
    void SetNumeroInstalacion(const QString& v) { FNumeroInstalacion = v; }
    QString LQN() const { return FLQN; }
    void SetLQN(const QString& v) { FLQN = v; }
    QString CampoClave() const { return FCampoClave; }
    void SetCampoClave(const QString& v) { FCampoClave = v; }
    int Modulo() const { return FModulo; }
    void SetModulo(int v) { FModulo = v; }

    // The program's arguments in order: Param1, QueryId, Usuario, CompanyId, ProcessMenu, "LQN=..", "CAMPO=..",
    // "CLAVE=..", "MODULO=..".
    QStringList Argumentos() const;
    // The same as one command-line text: every argument between double quotes except the company id, separated
    // by single blanks.
    QString LineaComando() const;
    // Starts the program with the current arguments; without an installation number nothing happens.
    void Execute();

private:
    QString FParam1 = QStringLiteral(" ");
    int FQueryId = 1;
    QString FUsuario;
    int FCompanyId = 0;
    int FProcessMenu = 0;
    QString FClave;
    QString FNumeroInstalacion;
    QString FLQN;
    QString FCampoClave;
    int FModulo = 0;
};

// The data that identify a card.
struct TVorpFicha {
    QString TipoComprobante;
    QString NroComprobante;
    QString NroComprobanteInterno;
    QString TipoComprobanteInterno;
    QString CodProveedor;
    QString CodArticulo;
    QString CodCliente;
    QString CodBarra;
    QString NroPedido;
    int IdSba20Cupon = -1;
    int TalonPedido = -1;
    int Talonario = 0;
    bool EsDulan = false;
    int NroDeObligacion = -1;
    int NroCierreZ = 0;
    QString IDFiscal;
    int IdLegajo = 0;
    QString IdFimoPedidosOrden;
    QString NroOrdenTienda;
};

// The program's name, appended to the system folder as it stands.
inline const QString ProgramaVorplex = QStringLiteral("Vorplex.exe");

// The process's arguments object (created on first use, kept for the run).
TVorpWinExe& VorpWinExe();

// The installation's system folder for an installation number: by default the system-information service's client
// record (TQxSysInfoGateWay::GetClient(...).SystemDir). Tests install their own (nullptr goes back to the default).
void SetCarpetaSistemaVorplex(std::function<QString(const QString& NumeroInstalacion)> aCarpeta);
