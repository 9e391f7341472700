// Shortcut texts and the key rules of the shortcut dialog.

#include "forms/uShortcutToTextJW.h"

#include <array>

namespace {

struct TNombreTecla {
    Qt::Key tecla;
    bool teclado_numerico;
    const char* nombre;
};

// Named keys; letters, digits and F1 to F24 are built from their code.
constexpr std::array<TNombreTecla, 29> kNombres{{
    {Qt::Key_Backspace, false, "BkSp"}, {Qt::Key_Tab, false, "Tab"},       {Qt::Key_Return, false, "Enter"},
    {Qt::Key_Enter, true, "Enter"},     {Qt::Key_Escape, false, "Esc"},    {Qt::Key_Space, false, "Space"},
    {Qt::Key_PageUp, false, "PgUp"},    {Qt::Key_PageDown, false, "PgDn"}, {Qt::Key_End, false, "End"},
    {Qt::Key_Home, false, "Home"},      {Qt::Key_Left, false, "Left"},     {Qt::Key_Up, false, "Up"},
    {Qt::Key_Right, false, "Right"},    {Qt::Key_Down, false, "Down"},     {Qt::Key_Insert, false, "Ins"},
    {Qt::Key_Delete, false, "Del"},     {Qt::Key_Asterisk, true, "Num *"}, {Qt::Key_Plus, true, "Num +"},
    {Qt::Key_Minus, true, "Num -"},     {Qt::Key_Period, true, "Num ."},   {Qt::Key_Comma, true, "Num ,"},
    {Qt::Key_Slash, true, "Num /"},     {Qt::Key_0, true, "Num 0"},        {Qt::Key_1, true, "Num 1"},
    {Qt::Key_2, true, "Num 2"},         {Qt::Key_3, true, "Num 3"},        {Qt::Key_4, true, "Num 4"},
    {Qt::Key_5, true, "Num 5"},         {Qt::Key_6, true, "Num 6"},
}};

constexpr std::array<TNombreTecla, 3> kNombresNumericos{{
    {Qt::Key_7, true, "Num 7"},
    {Qt::Key_8, true, "Num 8"},
    {Qt::Key_9, true, "Num 9"},
}};

template <typename F> void ParaCadaNombre(F f)
{
    for (const auto& n : kNombres)
        if (f(n))
            return;
    for (const auto& n : kNombresNumericos)
        if (f(n))
            return;
}

QString NombreTecla(Qt::Key aTecla, bool aNumerico)
{
    QString nombre;
    ParaCadaNombre([&](const TNombreTecla& n) {
        if (n.tecla == aTecla && n.teclado_numerico == aNumerico) {
            nombre = QString::fromLatin1(n.nombre);
            return true;
        }
        return false;
    });
    if (!nombre.isEmpty() || aNumerico)
        return nombre;
    if (aTecla >= Qt::Key_A && aTecla <= Qt::Key_Z)
        return QString(QChar(char16_t(aTecla)));
    if (aTecla >= Qt::Key_0 && aTecla <= Qt::Key_9)
        return QString(QChar(char16_t(aTecla)));
    if (aTecla >= Qt::Key_F1 && aTecla <= Qt::Key_F24)
        return QStringLiteral("F%1").arg(int(aTecla) - int(Qt::Key_F1) + 1);
    return {};
}

std::optional<QKeyCombination> TeclaDeNombre(const QString& aNombre)
{
    std::optional<QKeyCombination> r;
    ParaCadaNombre([&](const TNombreTecla& n) {
        if (aNombre.compare(QLatin1String(n.nombre), Qt::CaseInsensitive) == 0) {
            r = QKeyCombination(n.teclado_numerico ? Qt::KeypadModifier : Qt::NoModifier, n.tecla);
            return true;
        }
        return false;
    });
    if (r)
        return r;
    if (aNombre.size() == 1) {
        const QChar c = aNombre.at(0).toUpper();
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return QKeyCombination(Qt::Key(c.unicode()));
    }
    if (aNombre.size() >= 2 && aNombre.at(0).toUpper() == QLatin1Char('F')) {
        bool ok = false;
        const int n = aNombre.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 24 && !aNombre.mid(1).startsWith(QLatin1Char('0')))
            return QKeyCombination(Qt::Key(int(Qt::Key_F1) + n - 1));
    }
    return std::nullopt;
}

}  // namespace

QString ShortCutToText(QKeyCombination aShortCut)
{
    const Qt::KeyboardModifiers m = aShortCut.keyboardModifiers();
    const QString nombre = NombreTecla(aShortCut.key(), m.testFlag(Qt::KeypadModifier));
    if (nombre.isEmpty())
        return {};
    QString texto;
    if (m.testFlag(Qt::ShiftModifier))
        texto += QLatin1String("Shift+");
    if (m.testFlag(Qt::ControlModifier))
        texto += QLatin1String("Ctrl+");
    if (m.testFlag(Qt::AltModifier))
        texto += QLatin1String("Alt+");
    return texto + nombre;
}

std::optional<QKeyCombination> TextToShortCut(const QString& aText)
{
    QString resto = aText.trimmed();
    Qt::KeyboardModifiers m;
    const struct {
        const char* prefijo;
        Qt::KeyboardModifier modificador;
    } prefijos[] = {{"Shift+", Qt::ShiftModifier}, {"Ctrl+", Qt::ControlModifier}, {"Alt+", Qt::AltModifier}};
    for (bool otro = true; otro;) {
        otro = false;
        for (const auto& p : prefijos) {
            const QLatin1String prefijo(p.prefijo);
            // "Num +" and a lone "+" are key names, not a modifier joint.
            if (resto.size() > prefijo.size() && resto.startsWith(prefijo, Qt::CaseInsensitive) &&
                !m.testFlag(p.modificador)) {
                m |= p.modificador;
                resto = resto.mid(prefijo.size());
                otro = true;
            }
        }
    }
    const auto tecla = TeclaDeNombre(resto);
    if (!tecla)
        return std::nullopt;
    return QKeyCombination(m | tecla->keyboardModifiers(), tecla->key());
}

QString TextoAtajo(QKeyCombination aShortCut)
{
    const Qt::KeyboardModifiers m = aShortCut.keyboardModifiers();
    if (m == Qt::NoModifier) {
        switch (aShortCut.key()) {
        case Qt::Key_Backspace:
            return QStringLiteral("<-");
        case Qt::Key_Space:
            return QStringLiteral("Espacio");
        case Qt::Key_End:
            return QStringLiteral("Fin");
        case Qt::Key_Home:
            return QStringLiteral("Inicio");
        default:
            break;
        }
    } else if (m == Qt::KeypadModifier) {
        switch (aShortCut.key()) {
        case Qt::Key_Asterisk:
            return QStringLiteral("*");
        case Qt::Key_Plus:
            return QStringLiteral("+");
        case Qt::Key_Minus:
            return QStringLiteral("-");
        case Qt::Key_Period:
            return QStringLiteral(".");
        case Qt::Key_Slash:
            return QStringLiteral("/");
        default:
            break;
        }
    }
    return ShortCutToText(aShortCut);
}

bool ConservaAtajoAlCargar(const QString& aNombreAccion, int aTag)
{
    return aTag == 1 || aNombreAccion.startsWith(QLatin1String("ActCD")) ||
           aNombreAccion.startsWith(QLatin1String("ArtSC"));
}

TCapturaTecla ClasificarTecla(QKeyCombination aTecla)
{
    const Qt::Key k = aTecla.key();
    const Qt::KeyboardModifiers m = aTecla.keyboardModifiers();
    const Qt::KeyboardModifiers sinTeclado = m & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    const bool numerico = m.testFlag(Qt::KeypadModifier);
    if (k == Qt::Key_Delete && !numerico)
        return sinTeclado == Qt::NoModifier ? TCapturaTecla::Borrar : TCapturaTecla::Asignar;
    if (k == Qt::Key_F1)
        return TCapturaTecla::Ignorar;
    if (k >= Qt::Key_F2 && k <= Qt::Key_F12)
        return TCapturaTecla::Asignar;
    if (sinTeclado.testFlag(Qt::ShiftModifier) || sinTeclado.testFlag(Qt::MetaModifier))
        return TCapturaTecla::Ignorar;
    if (numerico) {
        switch (k) {
        case Qt::Key_Asterisk:
        case Qt::Key_Plus:
        case Qt::Key_Comma:
        case Qt::Key_Minus:
        case Qt::Key_Period:
        case Qt::Key_Slash:
            return TCapturaTecla::Asignar;
        default:
            return TCapturaTecla::Ignorar;
        }
    }
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return TCapturaTecla::Asignar;
    return TCapturaTecla::Ignorar;
}

QString MensajeTeclaDuplicada(const QString& aDescripcion, const QString& aTeclas)
{
    return QStringLiteral("La acción \"%1\" ya contiene la secuencia de teclas %2.").arg(aDescripcion, aTeclas);
}
