#pragma once
// The data-aware edit's rules (TDBEditJw), free of widgets: the numeric key rule, the bounds of a numeric field
// and the spin steps of numbers and times.

#include "platform/rtl/FormatSettings.h"

#include <QChar>
#include <QString>
#include <optional>

// The failure numbers of the data-aware edit.
namespace ZelvoCodigoDB {
constexpr int PegadoNoNumerico = 165;  // pasted text that is not a number
constexpr int FueraDeLimites = 1479;   // a number outside MinValue..MaxValue
}  // namespace ZelvoCodigoDB

// What the edit knows of the field when a key arrives.
struct TEstadoTeclaDB {
    QString Texto;
    int SelStart = 0;
    int SelLength = 0;
    QString Formato;             // the field's EditFormat when it has no edit mask, else ""
    QString Validos;             // the characters the field accepts ("" any)
    bool MinNoNegativo = false;  // MinValue assigned and at least 0
    QString Portapapeles;
};

// The answer to a key: accepted (it reaches the edit), refused (beep), or the whole new text of a sign toggle
// (the key itself is then consumed, and beeps).
struct TTeclaDB {
    bool Aceptada = false;
    std::optional<QString> NuevoTexto;
};

// The numeric rule of a key (Ctrl+V is character 0x16). A paste holding a character the field does not accept
// raises EZelvoControl 165 "El valor ingresado <texto> no es de tipo númerico".
TTeclaDB ReglaNumericaDB(QChar aTecla, const TEstadoTeclaDB& e, const TFormatSettings& fs = FormatSettings());

// The characters a numeric field accepts when it names none.
QString ValidosNumericos(bool aConExponente, const TFormatSettings& fs = FormatSettings());

// The bounds of a numeric field: a readable text outside them raises EZelvoControl 1479 "El valor ingresado debe
// estar entre <min> y <max>." with the parameters "<min>~<max>". An empty or unreadable text passes.
void ValidarLimitesDB(const QString& aTexto, int MinValue, int MaxValue, bool MinAsignado, bool MaxAsignado,
                      const TFormatSettings& fs = FormatSettings());

// A spin step of a number: the text read as an integer (0 when it is not one) plus or minus 1; nothing when a
// bound stops it.
std::optional<QString> PasoNumericoDB(const QString& aTexto, bool Arriba, int MinValue, int MaxValue, bool MinAsignado,
                                      bool MaxAsignado);
// A spin step of a time: one minute, written with the format (the long time format when empty); nothing when the
// text is not a time, or down at 00:00.
std::optional<QString> PasoHoraDB(const QString& aTexto, bool Arriba, const QString& aFormato,
                                  const TFormatSettings& fs = FormatSettings());
