#pragma once
// Line destinations: documents produced as lines of text into a plain text file, into a text printer with the
// control codes of its driver file, or handed to a fiscal controller.
//
// Output is Windows-1252 bytes (never UTF-8), each line ended by CR LF. The output name is a file or device path,
// or a printer's port or name: a printer gets the bytes as a raw job.

#include "platform/rtl/Exceptions.h"

#include <QString>
#include <QStringList>
#include <functional>

OVLN_DECLARE_EXCEPTION(EPrntDestError, Exception)

// ---- Driver files -----------------------------------------------------------------------------------------------

// The control codes and page settings of a dot-matrix printer.
struct TCodigosImpresora {
    QString _Inicial;     // at most 12 characters
    QString _Normal;      // 10
    QString _Expandido;   // 10
    QString _Comprimido;  // 10
    QString _SubRayOn;    // 10
    QString _SubRayOff;   // 10
    QString _SepLinMin;   // 20
    QString _SepLinStd;   // 20
    QString _NegritaON;   // 20
    QString _NegritaOFF;  // 20
    int MaxLinImpre = 0;  // lines per page
    int MarSupImpre = 0;  // top margin in lines
    int MarInfImpre = 0;  // bottom margin in lines

    // Every code empty, 72 lines, margins 0 and 5: what a driver file starts from.
    void Vaciar();
    // The code of a typography token ("_NORMAL", "_EXPANDIDO", "_COMPRIMIDO", "_SUBRAYON", "_SUBRAYOFF",
    // "_NEGRITAON", "_NEGRITAOFF"; any case); false for other tokens.
    bool CodigoDeToken(const QString& aToken, QString& aCodigo) const;
};

// A code value: every "#" followed by a decimal number becomes the character of that code (0 to 255); anything else
// is ignored, an invalid number is skipped; the result is cut to aCapacidad.
QString DecodificarCodigoDriver(const QString& aValor, int aCapacidad);
// Applies the lines of a driver file: each line is upper-cased and every key it contains sets its value (the text
// after the line's first "=").
void AplicarLineasDriver(const QStringList& aLineas, TCodigosImpresora& aCodigos);
// Reads a driver file into aCodigos; a file that cannot be read raises
// "No existe el controlador de impresora |<file>|" and leaves aCodigos as it was.
void CargarArchivoDriver(const QString& aArchivo, TCodigosImpresora& aCodigos);

// Box characters that CanDrawGraphicChar draws as lines become "|", "-", "+" or the middle dot (183), judged on the
// unchanged text; every other character is kept.
QString FormatoTexto(const QString& aTxt);

// Writes the lines (Windows-1252, CR LF after each) to aDestino: a path ("/..." or "file:..."), a printer's port
// (device URI) or name (a raw job titled aTitulo), or else a file of that name. Raises EPrntDestError, or
// EPrintError when the printer refuses the job.
void EscribirLineas(const QString& aDestino, const QStringList& aLineas, const QString& aTitulo);
// A destination written as a file: an absolute path or a "file:" URI.
bool EsRutaLocal(const QString& aDestino);
// The bytes EscribirLineas writes.
QByteArray BytesDeLineas(const QStringList& aLineas);

// ---- Line destinations ------------------------------------------------------------------------------------------

class TPrntDestFile {
public:
    TPrntDestFile();
    virtual ~TPrntDestFile();
    TPrntDestFile(const TPrntDestFile&) = delete;
    TPrntDestFile& operator=(const TPrntDestFile&) = delete;

    const QString& FileName() const { return FFileName; }

    // Virtual operations, in their fixed order.
    virtual int RecNumber() const = 0;
    virtual void SetRecNumber(int aValue) = 0;
    virtual int RecCount() const = 0;
    virtual QString RecValue() const = 0;
    virtual void SetRecValue(const QString& aValue) = 0;
    // Logs "TPrntDestFile.Set_FileName - FileName: " with the name.
    virtual void SetFileName(const QString& aValue);
    virtual void MoveFirst() = 0;
    virtual void MovePrevious() = 0;
    virtual void MoveNext() = 0;
    virtual void MoveLast() = 0;
    virtual void Insert() = 0;
    virtual void LoadFromFile(const QString& aFileName) = 0;
    virtual void SaveToFile(const QString& aFileName) = 0;
    virtual void Abort() = 0;
    virtual void SetTypography(const QString& aFormat) = 0;
    virtual QString Format(const QString& aTxt) = 0;
    virtual void Execute() = 0;

protected:
    QString FFileName;
    int FRecPos = 0;
};

class TPrntDestTxtFile : public TPrntDestFile {
public:
    // One empty line, current line 0.
    TPrntDestTxtFile();

    int RecNumber() const override { return FRecPos; }
    // Accepts 0 to RecCount - 1; any other value raises "Número de registro inválido (<n>)".
    void SetRecNumber(int aValue) override;
    int RecCount() const override { return int(FTxtFile.size()); }
    QString RecValue() const override { return FTxtFile.value(FRecPos); }
    void SetRecValue(const QString& aValue) override;
    void MoveFirst() override { FRecPos = 0; }
    void MovePrevious() override;
    void MoveNext() override;
    void MoveLast() override { FRecPos = std::max(0, RecCount() - 1); }
    void Insert() override;
    void LoadFromFile(const QString& aFileName) override;
    void SaveToFile(const QString& aFileName) override;
    void Abort() override;
    void SetTypography(const QString&) override {}
    QString Format(const QString& aTxt) override { return FormatoTexto(aTxt); }
    void Execute() override;

    virtual void CargarDriver(const QString& Archivo);

    QStringList& TxtFile() { return FTxtFile; }
    const TCodigosImpresora& Codigos() const { return FCodigos; }

protected:
    QString TituloTrabajo() const;

    QStringList FTxtFile;
    TCodigosImpresora FCodigos;
};

class TPrntDestTxtPrnt : public TPrntDestTxtFile {
public:
    bool SoportaTokensTipograficosDuplicados() const { return FSoportaTokensTipograficosDuplicados; }
    void SetSoportaTokensTipograficosDuplicados(bool aValue) { FSoportaTokensTipograficosDuplicados = aValue; }
    const QString& PRTFile() const { return FPRTFile; }
    // A non-empty name loads that driver file.
    virtual void SetPRTFile(const QString& aValue);

    void CargarDriver(const QString& Archivo) override;
    void SetTypography(const QString& aFormat) override;
    void Execute() override;

private:
    bool FSoportaTokensTipograficosDuplicados = false;
    QString FPRTFile;
    QString FOldTypographyTamanio;
    QString FOldTypographySubrayado;
    QString FOldTypographyNegrita;
};

using TSaveToFileEvent = std::function<void(const QString& aModel, const QStringList& aLines)>;

class TPrntDestTxtCtrlFisc : public TPrntDestTxtPrnt {
public:
    const TSaveToFileEvent& OnSaveToFile() const { return FOnSaveToFile; }
    void SetOnSaveToFile(TSaveToFileEvent aValue) { FOnSaveToFile = std::move(aValue); }
    const QString& Model() const { return FModel; }
    void SetModel(const QString& aValue) { FModel = aValue; }

    // Hands Model and the lines to OnSaveToFile when assigned; writes nothing itself.
    void SaveToFile(const QString& aFileName) override;
    void Execute() override;

private:
    TSaveToFileEvent FOnSaveToFile;
    QString FModel;
};
