#include "controls/core/UCWNumEditReglas.h"

#include "controls/core/UEZelvoControl.h"
#include "platform/rtl/FloatFormat.h"

QString BuildEditFormat(int& MaxLength, int DecimalPlaces, bool Separator)
{
    if (MaxLength == 0)
        MaxLength = 12;
    const int d = DecimalPlaces;
    const QString decimales = d == 0 ? QString() : QStringLiteral(".") + QString(d, u'0');
    const int numerales = MaxLength - d - 2;
    QString entera = numerales > 0 ? QString(numerales, u'#') : QString();
    if (d > 0)
        entera += u'0';
    if (Separator) {
        // Counting from the right end: a "," before every third character while more than four are left.
        int L = int(entera.size());
        while (L > 4) {
            L -= 3;
            entera.insert(L, u',');
        }
    }
    return entera + decimales;
}

QString FormatoSinNueves(const QString& aFormato)
{
    QString f = aFormato;
    f.replace(u'9', u'#');
    return f;
}

bool IsValidNumChar(QChar Key, const QString& Texto, const QString& Seleccion, QChar Decimal)
{
    const char16_t c = Key.unicode();
    if (c > 255)
        return false;
    if (Key == Decimal)
        return Seleccion.contains(Decimal) || !Texto.contains(Decimal);
    if (c >= u'0' && c <= u'9')
        return true;
    switch (c) {
    case u'+':
    case u'-':
    case CaracterControl::CtrlC:
    case CaracterControl::CtrlV:
    case CaracterControl::CtrlX:
    case CaracterControl::Escape:
    case CaracterControl::Retroceso:
        return true;
    default:
        return false;
    }
}

namespace {
// Characters before and after the first occurrence of the separator (all before when there is none).
std::pair<qsizetype, qsizetype> Partes(const QString& s, QChar separador)
{
    const qsizetype pos = s.indexOf(separador);
    if (pos < 0)
        return {s.size(), 0};
    return {pos, s.size() - pos - 1};
}
}  // namespace

bool DigitsFit(const QString& Candidato, const QString& EditFormat, QChar Decimal)
{
    const auto [antes, despues] = Partes(Candidato, Decimal);
    const auto [antesFormato, despuesFormato] = Partes(EditFormat, u'.');
    return antes <= antesFormato && despues <= despuesFormato;
}

bool CabeEnElLargo(const QString& Candidato, const QString& EditFormat, int MaxLength)
{
    return !EditFormat.trimmed().isEmpty() || MaxLength <= 0 || Candidato.size() <= MaxLength;
}

QString TextoCandidato(const QString& Texto, int SelStart, int SelLength, const QString& Insertado)
{
    const int inicio = qBound(0, SelStart, int(Texto.size()));
    const int largo = qBound(0, SelLength, int(Texto.size()) - inicio);
    return Texto.left(inicio) + Insertado + Texto.mid(inicio + largo);
}

QString AlternarSigno(const QString& Texto, QChar Signo)
{
    for (qsizetype i = 0; i < Texto.size(); ++i)
        if (Texto[i] == u'-' || Texto[i] == u'+')
            return Texto.left(i) + Texto.mid(i + 1);
    return Signo + Texto;
}

void CheckRange(double x, int Decimales, double MinValue, double MaxValue, bool CheckMinRange, bool CheckMaxRange)
{
    const bool bajo = x < MinValue && CheckMinRange;
    const bool alto = x > MaxValue && CheckMaxRange;
    if (!bajo && !alto)
        return;
    const int p = qMax(0, Decimales);
    auto n = [p](double v) { return QString::asprintf("%.*f", p, v); };
    if (CheckMinRange && CheckMaxRange)
        throw EZelvoControl(ZelvoCodigo::RangoNumero,
                            QStringLiteral("%1 es un número inválido. El rango permitido es %2 a %3.")
                                .arg(n(x), n(MinValue), n(MaxValue)),
                            n(x) + u'~' + n(MinValue) + u'~' + n(MaxValue));
    if (CheckMaxRange)
        throw EZelvoControl(
            ZelvoCodigo::MaximoNumero,
            QStringLiteral("%1 es un número invalido. El valor máximo permitido es %2.").arg(n(x), n(MaxValue)),
            n(x) + u'~' + n(MaxValue));
    throw EZelvoControl(
        ZelvoCodigo::MinimoNumero,
        QStringLiteral("%1 es un número invalido. El valor mínimo permitido es %2.").arg(n(x), n(MinValue)),
        n(x) + u'~' + n(MinValue));
}

double LeerNumero(const QString& Texto, const TFormatSettings& fs)
{
    double x = 0;
    if (!TryStrToFloat(Texto, x, fs))
        return 0;
    return x;
}

QString FormatearNumero(double x, const QString& Formato, const TFormatSettings& fs)
{
    return Formato.isEmpty() ? FloatToStr(x, fs) : FormatFloat(Formato, x, fs);
}

QString TextoSinMiles(const QString& Texto, const TFormatSettings& fs)
{
    QString t = Texto;
    t.remove(fs.ThousandSeparator);
    return t.isEmpty() ? QStringLiteral("0") : t;
}
