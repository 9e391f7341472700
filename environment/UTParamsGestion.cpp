/*
 * Answers each question about the sales module from one column of GVA16, which the constructor
 * opens and the object owns. The getters hand the table and a column name to a params helper, and
 * the helper chosen fixes the result type. Yes/no settings come in three encodings: boolean
 * columns, letters compared exactly, and letters compared after upper-casing, so swapping helpers
 * changes which stored values count as true. Results are returned by value and do not follow a
 * later Refrescar.
 */
#include "environment/UTParamsGestion.h"

#include "environment/uParamsLectura.h"

using namespace params;

TParamsGestion::TParamsGestion(const QString& DatabaseName)
    : tblParam(AbrirTabla(QStringLiteral("GVA16"), DatabaseName))
{}

TParamsGestion::~TParamsGestion() = default;

// Reopens the same table object in place, so tblParam keeps its address and the next getter call
// reads the newly fetched row.
void TParamsGestion::Refrescar() { Reabrir(*tblParam); }

bool TParamsGestion::GetAmbienteProduccion() const
{
    // Both "P" and "p" count as production; an empty column does not.
    return IgualMayus(*tblParam, QStringLiteral("ETAPA_DE"), QStringLiteral("P"));
}
bool TParamsGestion::GetAmbienteProduccionBoleta() const
{
    // Independent of ETAPA_DE: with ETAPA_DE = "P" and ETAPA_BOLETA = "C", GetAmbienteProduccion
    // is True and this is False.
    return IgualMayus(*tblParam, QStringLiteral("ETAPA_BOLETA"), QStringLiteral("P"));
}
TDateTime TParamsGestion::GetFecInsDE() const { return Fecha(*tblParam, QStringLiteral("FEC_INS_DE")); }
double TParamsGestion::GetResSII() const { return Flotante(*tblParam, QStringLiteral("RES_SII")); }
QString TParamsGestion::GetCUIT() const { return Texto(*tblParam, QStringLiteral("CUIT")); }
QString TParamsGestion::GetSiglasCUIT() const { return Texto(*tblParam, QStringLiteral("SIGLAS_CUI")); }
QString TParamsGestion::GetControlCuitRut() const { return Texto(*tblParam, QStringLiteral("CTR_CUIT")); }
bool TParamsGestion::EmiteBoleta() const
{
    return Igual(*tblParam, QStringLiteral("EMITE_BOLETA"), QStringLiteral("S"));
}
TDateTime TParamsGestion::FechaInclusionBoleta() const { return Fecha(*tblParam, QStringLiteral("FECHA_INC_BOLETA")); }
int TParamsGestion::NroResolucionBoleta() const { return Entero(*tblParam, QStringLiteral("RESOLUCION_SII_BOLETA")); }
bool TParamsGestion::AsignaFolioAutomaticamente() const
{
    // Exact comparison, as in EmiteBoleta: "S" is True and "s" is False.
    return Igual(*tblParam, QStringLiteral("ASIG_FOLIO_AUTOMATICO"), QStringLiteral("S"));
}
bool TParamsGestion::FolioModoCentralizado() const
{
    return Igual(*tblParam, QStringLiteral("FOLIO_MODO_CENTRALIZADO"), QStringLiteral("S"));
}

QString TParamsGestion::GetServidorSMTP() const { return Texto(*tblParam, QStringLiteral("serv_smtp")); }
int TParamsGestion::GetPuertoSMTP() const { return Entero(*tblParam, QStringLiteral("PTO_SMTP")); }
QString TParamsGestion::GetUsuarioSMTP() const { return Texto(*tblParam, QStringLiteral("usu_mail")); }
QString TParamsGestion::GetClaveSMTP() const { return Texto(*tblParam, QStringLiteral("clave_mail")); }
// The user and password getters return their columns whatever this flag says, so the caller has to
// test it.
bool TParamsGestion::GetAutenSMTP() const { return Booleano(*tblParam, QStringLiteral("auten_smtp")); }
// Covers SMTP only; the mailbox has its own flag, read by GetPop3SSL.
bool TParamsGestion::GetUsaSSL() const { return Booleano(*tblParam, QStringLiteral("SSL_SMTP")); }
QString TParamsGestion::GetOrigenMail() const { return Texto(*tblParam, QStringLiteral("ori_mail")); }
QString TParamsGestion::GetSubjectMail() const { return Texto(*tblParam, QStringLiteral("asun_mail")); }
QString TParamsGestion::GetBodyMail() const { return Texto(*tblParam, QStringLiteral("cuer_mail")); }
QString TParamsGestion::GetPop3Serv() const { return Texto(*tblParam, QStringLiteral("POP3_SERV")); }
int TParamsGestion::GetPop3Puert() const { return Entero(*tblParam, QStringLiteral("POP3_PUERT")); }
QString TParamsGestion::GetPop3Usu() const { return Texto(*tblParam, QStringLiteral("POP3_USU")); }
QString TParamsGestion::GetPop3Clave() const { return Texto(*tblParam, QStringLiteral("POP3_CLAVE")); }
bool TParamsGestion::GetPop3SSL() const { return Booleano(*tblParam, QStringLiteral("POP3_SSL")); }

// Returned as text, not as a bool, so the comparison with "S", letter case included, is left to
// the caller.
QString TParamsGestion::GetPrestaServicio() const { return Texto(*tblParam, QStringLiteral("SERV_PREST")); }
bool TParamsGestion::GetCodClienteAutomatico() const
{
    // Unlike the folio flags, this one also accepts a lower-case "s".
    return IgualMayus(*tblParam, QStringLiteral("cod_cli_au"), QStringLiteral("S"));
}
// A stored "mixed" would give 'M'; callers should allow for the null character before comparing.
QChar TParamsGestion::GetModoShop() const { return PrimerCaracterMayus(*tblParam, QStringLiteral("Modo_Shop")); }
QString TParamsGestion::GetProvincialOcasional() const { return Texto(*tblParam, QStringLiteral("Prov_Ocasi")); }
bool TParamsGestion::GetEscribeLogFiscal() const { return Booleano(*tblParam, QStringLiteral("GRABALOGCF")); }
// The country itself is not read: the answer is the boolean column CCONTROL.
bool TParamsGestion::EsPais_Bolivia() const { return Booleano(*tblParam, QStringLiteral("CCONTROL")); }
bool TParamsGestion::GetNroCompBoliviaCorto() const { return Booleano(*tblParam, QStringLiteral("BO_NUM")); }
QString TParamsGestion::GetVersionCodigoControlBolivia() const
{
    // Neither this nor GetNroCompBoliviaCorto consults EsPais_Bolivia; a caller that depends on
    // the country tests it separately.
    return Texto(*tblParam, QStringLiteral("BO_VERSION"));
}
bool TParamsGestion::GetVencimientosEnDiaHabil() const
{
    return IgualMayus(*tblParam, QStringLiteral("Vencimientos_en_dia_habil"), QStringLiteral("S"));
}
bool TParamsGestion::GetRG3572() const
{
    return Booleano(*tblParam, QStringLiteral("RG_3572_GENERA_INFORMACION_VENTAS"));
}
bool TParamsGestion::GetRG3668() const
{
    // This setting is stored as a letter while the RG 3572 one is a boolean column, so the two
    // need different helpers. Only an upper-case "S" is True.
    return Igual(*tblParam, QStringLiteral("RG_3668_GENERA_INFORMACION"), QStringLiteral("S"));
}
