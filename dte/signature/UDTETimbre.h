#pragma once
// The signer of the electronic stamp: the RSA signature with SHA-1 (PKCS #1 v1.5) of a document's DD text, made
// with the private key of the folio authorisation (CAF) and given as Base64 on one line.
//
// The signature is computed in the process: the CAF key never touches the disk and no external program runs. The
// folders of the external program and of its files are kept as properties for the callers that set them; nothing
// is read from or written to them.

#include <QString>
#include <QStringView>

class TDTETimbre {
public:
    // The text to sign. The setter splits the text into lines (CR, LF or CR LF), trims each line and joins them
    // with nothing between, so the stored text is one line without line breaks or edge blanks.
    const QString& textoAFirmar() const { return FtextoAFirmar; }
    void SettextoAFirmar(const QString& Value);
    // The result of timbrar: the Base64 text of the signature.
    const QString& encode() const { return Fencode; }
    void Setencode(const QString& Value) { Fencode = Value; }
    // Folders (a trailing "/" is added); unused by the in-process signature.
    const QString& systemDir() const { return FsystemDir; }
    void SetsystemDir(const QString& Value);
    const QString& workingDir() const { return FworkingDir; }
    void SetworkingDir(const QString& Value);
    // The CAF private key (PEM). Confidential: never logged, never written to a file.
    const QString& privateKey() const { return FprivateKey; }
    void SetprivateKey(const QString& Value) { FprivateKey = Value; }

    // Signs the Windows-1252 bytes of textoAFirmar (a key text already read in this process is not read again). True: encode holds the signature. False: error says why
    // ("Falla al invocar rutinas de openSSL (<reason>)") and encode is empty.
    bool timbrar(QString& error);

private:
    QString FtextoAFirmar;
    QString Fencode;
    QString FsystemDir;
    QString FworkingDir;
    QString FprivateKey;
};

// The rule of the textoAFirmar setter: lines trimmed and joined with nothing between them. A text that already is one
// line without blanks at its edges comes back as it is.
QString UnirLineasRecortadas(const QString& Texto);
// UnirLineasRecortadas(Texto) appended to `Salida`. The rule applied to lines one by one and to them joined by line
// breaks gives the same text, so a writer can append each line of a text this way as it goes.
void AgregarLineasRecortadas(QString& Salida, QStringView Texto);
