#pragma once
// The check of a signing certificate before it is stored in the certificate table: not expired, and self-signed,
// issued by a trusted certificate (the system's trust paths and the configured trust folder) or by one the file
// itself carries. The file is judged from memory.

#include "platform/crypto/Certificate.h"
#include "platform/crypto/ValidacionCertificado.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>

class TQxCertValidator {
public:
    // The texts of a refused certificate.
    static QString TextoVencido() { return QStringLiteral("El certificado está vencido."); }
    static QString TextoInvalido() { return QStringLiteral("El certificado es inválido."); }

    // Judges pCert, read from the file content ACertFile with pPassword. False with pError set when it is expired
    // or invalid; True with pError empty otherwise.
    static bool ValidateCertificate(const crypto::Credencial& pCert, const QString& pPassword,
                                    const QByteArray& ACertFile, QString& pError);
    // The same with the options given (day, trust folders).
    static bool ValidateCertificate(const crypto::Credencial& pCert, const QString& pPassword,
                                    const QByteArray& ACertFile, QString& pError,
                                    const crypto::OpcionesValidacion& Opciones);

    // The options ValidateCertificate uses: today, the system's trust paths and the configured trust folder.
    static crypto::OpcionesValidacion OpcionesPorDefecto();

    // The trust folder searched besides the system's paths: the one set here, else the environment variable
    // OVLN_CARPETA_CONFIANZA; none when both are empty.
    static void SetCarpetaConfianza(const QString& Carpeta);
    static QString CarpetaConfianza();
    // The day judged (today by default; tests set a fixed day). An empty function restores the default.
    static void SetHoy(std::function<QDate()> Hoy);
};
