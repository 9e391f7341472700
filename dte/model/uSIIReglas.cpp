/*
 * Splits a RUT, maps the authority's state codes to the program's letters and to texts, and checks
 * the form of a track id. The functions depend only on their arguments and on constant lists. The
 * document lookup compares codes exactly, while the two receipt functions upper-case them first.
 * The refusal codes of EnvioBoletaRecibido also stand in the rejection list and in the text table,
 * so a new one has to be added in all three.
 */
#include "dte/model/uSIIReglas.h"

#include <QStringList>

void RutPartes(const QString& Rut, QString& Numero, QString& DV)
{
    // Working on a trimmed copy lets a caller pass the same string as input and as output.
    const QString texto = Rut.trimmed();
    const qsizetype guion = texto.indexOf(QLatin1Char('-'));
    // "12345678-5" and "123456785" both give "12345678" and "5". For an empty text left(-1)
    // returns the whole, still empty, string, so both parts come out empty.
    Numero = guion >= 0 ? texto.left(guion) : texto.left(texto.size() - 1);
    DV = texto.isEmpty() ? QString() : texto.right(1);
}

QString EstadoDocumentoSegunCodigo(const QString& Codigo)
{
    static const QStringList aceptado = {
        QStringLiteral("DOK"), QStringLiteral("LOK"), QStringLiteral("TMC"),
        QStringLiteral("TMD"), QStringLiteral("MMC"), QStringLiteral("MMD"),
        QStringLiteral("ANC"), QStringLiteral("AND"), QStringLiteral("EPR"),
    };
    // These codes are compared as text, signs and leading zeros included: "001" matches, "1" does
    // not.
    static const QStringList sinCambio = {
        QStringLiteral("001"),
        QStringLiteral("002"),
        QStringLiteral("003"),
        QStringLiteral("PRD"),
        QStringLiteral("-1"),
        QStringLiteral("-2"),
        QStringLiteral("-3"),
        QStringLiteral("-4"),
        QStringLiteral("LSO"),
        QStringLiteral("-5"),
        QStringLiteral("-11"),
        QStringLiteral("-7"),
        QStringLiteral("-8"),
        QStringLiteral("-9"),
        QStringLiteral("-12"),
        QStringLiteral("-14"),
        // An envelope still being checked: received, cover, signature or schema passed, not yet processed.
        QStringLiteral("REC"),
        QStringLiteral("CRT"),
        QStringLiteral("FOK"),
        QStringLiteral("SOK"),
    };
    // No code stands in two of the lists, so the order of the tests does not matter now; a code
    // added to two would take the letter of the first test that matches.
    if (aceptado.contains(Codigo))
        return QStringLiteral("A");
    if (sinCambio.contains(Codigo))
        return QStringLiteral("G");
    if (Codigo == QLatin1String("RPR") || Codigo == QLatin1String("RLV"))
        return QStringLiteral("O");
    // Only the authority's own rejection codes reject: an empty, misspelt or unknown code is no answer, and the
    // document keeps its state (a rejection would send it again as if the first one had never arrived).
    static const QStringList rechazo = {
        QStringLiteral("DNK"),
        QStringLiteral("FAU"),
        QStringLiteral("FNA"),
        QStringLiteral("FAN"),
        QStringLiteral("EMP"),
        QStringLiteral("RSC"),
        QStringLiteral("RFR"),
        QStringLiteral("RCT"),
        QStringLiteral("RCH"),
        QStringLiteral("RCO"),
        QStringLiteral("RPT"),
        QStringLiteral("VOF"),
        // A book refused in its header, signature, schema or totals.
        QStringLiteral("LRH"),
        QStringLiteral("LRF"),
        QStringLiteral("LRS"),
        QStringLiteral("LRC"),
        QStringLiteral("LNC"),
    };
    if (rechazo.contains(Codigo))
        return QStringLiteral("R");
    return QString();
}

QString DescripcionEstadoEnvioBoleta(const QString& Estado)
{
    struct Par {
        const char* Codigo;
        const char* Texto;
    };
    // The texts hold accented letters as plain char data, so the source must stay in UTF-8 for
    // fromUtf8 to read them; the codes are ASCII, which is why QLatin1String is enough for them.
    static const Par tabla[] = {
        {"REC", "Envío recibido"},
        {"EPR", "Envío procesado"},
        {"CRT", "Caratula ok"},
        {"FOK", "Firma de envío validada"},
        {"PRD", "Envío en proceso"},
        {"RCH", "Rechazado por errores en información"},
        {"RCO", "Rechazado por inconsistencia"},
        {"VOF", "No se encontró el archivo .xml"},
        {"RFR", "Rechazado por error en firma"},
        {"RPR", "Aceptado con reparos"},
        {"RPT", "Envío repetido, rechazado"},
        {"RSC", "Rechazado por schema"},
        {"SOK", "Schema validado"},
        {"RCT", "Rechazado por error en caratula"},
    };
    // Only the case is evened out, not blanks: "rec" is found, "REC " is not.
    const QString codigo = Estado.toUpper();
    for (const Par& p : tabla) {
        if (codigo == QLatin1String(p.Codigo))
            return QString::fromUtf8(p.Texto);
    }
    return QString();
}

bool EnvioBoletaRecibido(const QString& Estado)
{
    static const QStringList rechazos = {
        QStringLiteral("RCH"), QStringLiteral("RCO"), QStringLiteral("VOF"), QStringLiteral("RFR"),
        QStringLiteral("RPT"), QStringLiteral("RSC"), QStringLiteral("RCT"),
    };
    // An empty or unknown state also counts as received, as do REC and PRD, so true does not mean
    // that processing has ended.
    return !rechazos.contains(Estado.toUpper());
}

bool EsTrackIdValido(const QString& TrackId)
{
    // The empty text has to be refused here, because the loop below would let it through. Twenty
    // digits can exceed a 64-bit integer, so an accepted id is best kept as text.
    if (TrackId.isEmpty() || TrackId.size() > 20)
        return false;
    for (const QChar c : TrackId) {
        // The explicit range admits ASCII digits only, whereas QChar::isDigit would also take
        // those of other scripts; signs and blanks fail too.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}
