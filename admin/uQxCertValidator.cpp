/*
 * Turns the verdict on a signing certificate into a yes or no with a text for the user. The trust
 * folder and the source of today's date are process-wide settings under one mutex; the short
 * ValidateCertificate gathers them into options on each call and hands over to the long one, so a
 * changed setting counts from the next check.
 */
#include "admin/uQxCertValidator.h"

#include <mutex>

namespace {

// The settings below are function-local statics, built on first use, so they are ready even for a
// caller running during static initialisation.
std::mutex& Cerrojo()
{
    static std::mutex m;
    return m;
}

QString& CarpetaFijada()
{
    static QString c;
    return c;
}

std::function<QDate()>& FuenteHoy()
{
    static std::function<QDate()> f;
    return f;
}

}  // namespace

void TQxCertValidator::SetCarpetaConfianza(const QString& Carpeta)
{
    const std::lock_guard<std::mutex> l(Cerrojo());
    CarpetaFijada() = Carpeta;
}

// Trimming serves only the blank test: a folder of spaces gives way to the environment variable,
// while any other is returned exactly as set.
QString TQxCertValidator::CarpetaConfianza()
{
    {
        const std::lock_guard<std::mutex> l(Cerrojo());
        if (!CarpetaFijada().trimmed().isEmpty())
            return CarpetaFijada();
    }
    return qEnvironmentVariable("OVLN_CARPETA_CONFIANZA");
}

void TQxCertValidator::SetHoy(std::function<QDate()> Hoy)
{
    const std::lock_guard<std::mutex> l(Cerrojo());
    FuenteHoy() = std::move(Hoy);
}

crypto::OpcionesValidacion TQxCertValidator::OpcionesPorDefecto()
{
    crypto::OpcionesValidacion o;
    {
        const std::lock_guard<std::mutex> l(Cerrojo());
        // The day function runs with the mutex held, so it must not call SetHoy,
        // SetCarpetaConfianza or CarpetaConfianza: the mutex is not recursive.
        o.Hoy = FuenteHoy() ? FuenteHoy()() : QDate::currentDate();
    }
    // Asked after the block above has released the mutex, because CarpetaConfianza locks it again.
    const QString carpeta = CarpetaConfianza();
    if (!carpeta.trimmed().isEmpty())
        o.CarpetasConfianza << carpeta;
    return o;
}

bool TQxCertValidator::ValidateCertificate(const crypto::Credencial& pCert, const QString& pPassword,
                                           const QByteArray& ACertFile, QString& pError)
{
    return ValidateCertificate(pCert, pPassword, ACertFile, pError, OpcionesPorDefecto());
}

bool TQxCertValidator::ValidateCertificate(const crypto::Credencial& pCert, const QString& pPassword,
                                           const QByteArray& ACertFile, QString& pError,
                                           const crypto::OpcionesValidacion& Opciones)
{
    // Cleared first, so a text left from an earlier check cannot accompany a True.
    pError.clear();
    switch (crypto::JuzgarCertificado(pCert, ACertFile, pPassword, Opciones)) {
    case crypto::JuicioCertificado::Valido:
        return true;
    case crypto::JuicioCertificado::Vencido:
        pError = TextoVencido();
        return false;
    // Leaves the switch for the refusal at the end, where a verdict without a case of its own
    // would land too: only Valido is accepted.
    case crypto::JuicioCertificado::Invalido:
        break;
    }
    pError = TextoInvalido();
    return false;
}
