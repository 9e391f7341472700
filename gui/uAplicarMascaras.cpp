#include "gui/uAplicarMascaras.h"

#include "foundation/UEdicion.h"
#include "gui/UInternacionalizacion.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Fields.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QVariant>
#include <QWidget>

namespace {

QString Clase(const QObject* o) { return ClaseDePlataforma(QString::fromLatin1(o->metaObject()->className())); }

bool EsNumEdit(const QObject* o) { return Clase(o) == QLatin1String("TNumEditJw"); }

void AplicarNumEdit(const TEdicion& Edicion, QObject* edit)
{
    const QString clave = edit->property("EditFormatJW").toString();
    edit->setProperty("DisplayFormat", Edicion.GetDisplayFormat(clave));
    edit->setProperty("EditFormatJW", Edicion.GetEditFormat(clave));
}

bool EsGrilla(const QObject* o)
{
    return o->metaObject()->indexOfMethod("SetFormatoColumna(int,QString)") >= 0 &&
           o->metaObject()->indexOfMethod("FormatoColumna(int)") >= 0 &&
           o->metaObject()->indexOfMethod("ColumnasJw()") >= 0;
}

void AplicarGrilla(const TEdicion& Edicion, QObject* grilla)
{
    int columnas = 0;
    QMetaObject::invokeMethod(grilla, "ColumnasJw", Q_RETURN_ARG(int, columnas));
    for (int c = 0; c < columnas; ++c) {
        QString formato;
        QMetaObject::invokeMethod(grilla, "FormatoColumna", Q_RETURN_ARG(QString, formato), Q_ARG(int, c));
        QMetaObject::invokeMethod(grilla, "SetFormatoColumna", Q_ARG(int, c),
                                  Q_ARG(QString, Edicion.GetDisplayFormat(formato)));
    }
}

bool EsEditMoneda(const QObject* o) { return Clase(o) == QLatin1String("TcxCurrencyEdit"); }

// Step of the whole container: the display format only; of one component: the edit format follows it.
void AplicarComponente(const TEdicion& Edicion, QObject* c, bool aConEdicion)
{
    if (!c)
        return;
    if (EsNumEdit(c)) {
        AplicarNumEdit(Edicion, c);
    } else if (EsGrilla(c)) {
        AplicarGrilla(Edicion, c);
    } else if (EsEditMoneda(c)) {
        const QString formato = Edicion.GetDisplayFormat(c->property("DisplayFormat").toString());
        c->setProperty("DisplayFormat", formato);
        if (aConEdicion)
            c->setProperty("EditFormat", formato);
    }
}

}  // namespace

void AplicarMascara(const TEdicion& Edicion, QObject* aComponent) { AplicarComponente(Edicion, aComponent, true); }

void AplicarMascaras(const TEdicion& Edicion, QObject* Container)
{
    if (!Container)
        return;
    for (QObject* componente : Container->findChildren<QObject*>())
        AplicarComponente(Edicion, componente, false);
}

void AplicarMascaras2(const TEdicion& Edicion, QObject* Container)
{
    if (!Container)
        return;
    for (QObject* componente : Container->findChildren<QObject*>())
        AplicarMascara(Edicion, componente);
}

QString GetMaskFromField(TDataSet& aDataset, const QString& aFieldStr)
{
    TField* f = aDataset.FieldByName(aFieldStr);
    if (auto fecha = dynamic_cast<TDateTimeField*>(f))
        return fecha->DisplayFormat();
    if (auto numero = dynamic_cast<TNumericField*>(f))
        return numero->DisplayFormat();
    return QString();
}

void AplicarMascaras(const TEdicion& Edicion, TDataSet& ADataset)
{
    for (int i = 0; i < ADataset.FieldCount(); ++i) {
        TField* campo = ADataset.Fields(i);
        if (auto fecha = dynamic_cast<TDateField*>(campo)) {
            if (fecha->DisplayFormat().isEmpty())
                fecha->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
            if (fecha->EditMask().isEmpty())
                fecha->SetEditMask(QStringLiteral("00/00/0000"));
        } else if (auto real = dynamic_cast<TFloatField*>(campo)) {
            real->SetDisplayFormat(Edicion.GetDisplayFormat(real->DisplayFormat()));
        } else if (auto texto = dynamic_cast<TStringField*>(campo)) {
            texto->OnGetText = [](TField* f, QString& text, bool) { text = f->IsNull() ? QString() : f->AsString(); };
        }
    }
}

void AplicarMascara(const TEdicion& Edicion, TField* aField)
{
    if (auto fecha = dynamic_cast<TDateTimeField*>(aField)) {
        fecha->SetDisplayFormat(fecha->DisplayFormat().isEmpty() ? QStringLiteral("dd/mm/yyyy")
                                                                 : Edicion.GetDisplayFormat(fecha->DisplayFormat()));
        if (fecha->EditMask().isEmpty())
            fecha->SetEditMask(QStringLiteral("00/00/0000"));
    } else if (auto numero = dynamic_cast<TNumericField*>(aField)) {
        const QString clave = numero->DisplayFormat();
        if (auto real = dynamic_cast<TFloatField*>(numero); real && real->DataType() == ftFloat) {
            // The keyword's largest value as the range; an unknown keyword gives "0": no range.
            const double m = Edicion.GetMaxValue(clave).toDouble();
            real->SetMinValue(-m);
            real->SetMaxValue(m);
        }
        numero->SetEditFormat(Edicion.GetEditFormat(clave));
        numero->SetDisplayFormat(Edicion.GetDisplayFormat(clave));
    }
}

void ApplyMaskToDataset(const TEdicion& Edicion, TDataSet& ADataset)
{
    for (int i = 0; i < ADataset.FieldCount(); ++i)
        AplicarMascara(Edicion, ADataset.Fields(i));
}

namespace {

template <class F> void PorHijo(QWidget* contenedor, F&& hacer)
{
    for (QWidget* hijo : contenedor->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QGroupBox*>(hijo) && Clase(hijo) == QLatin1String("TGroupBox"))
            PorHijo(hijo, hacer);
        else
            hacer(hijo);
    }
}

}  // namespace

void ClearEditFields(const QList<QWidget*>& NumEditControl)
{
    for (QWidget* contenedor : NumEditControl)
        PorHijo(contenedor, [](QWidget* w) {
            const QString clase = Clase(w);
            if (clase == QLatin1String("TNumEditJw") && w->metaObject()->indexOfProperty("Text") >= 0) {
                // The numeric edit reads its empty text as 0 and shows it in its format.
                w->setProperty("Text", QString());
            } else if (clase == QLatin1String("TNumEditJw") || clase == QLatin1String("TEdit")) {
                if (auto edit = qobject_cast<QLineEdit*>(w))
                    edit->clear();
                else
                    w->setProperty("text", QString());
            } else if (clase == QLatin1String("TDBLookupComboBoxJw") || clase == QLatin1String("TcxLookupComboBox")) {
                if (auto combo = qobject_cast<QComboBox*>(w))
                    combo->setCurrentIndex(-1);
                w->setProperty("text", QString());
            } else if (clase == QLatin1String("TDateJw")) {
                // The date edit of the control library clears itself (an invokable of its own).
                QMetaObject::invokeMethod(w, "Clear");
            }
        });
}

void ChangeEnableProperty(const QList<QWidget*>& ArrayControls, bool Enable)
{
    for (QWidget* contenedor : ArrayControls)
        PorHijo(contenedor, [Enable](QWidget* w) {
            const QString clase = Clase(w);
            if (clase == QLatin1String("TNumEditJw") || clase == QLatin1String("TEdit") ||
                clase == QLatin1String("TLabel") || clase == QLatin1String("TDateJw") ||
                clase == QLatin1String("TDBLookupComboBoxJw"))
                w->setEnabled(Enable);
        });
}

int PrimeraPosicionLibre(const QString& aMascara, const QString& aMostrado)
{
    const qsizetype separador = aMascara.lastIndexOf(u';');
    const QString mascara = separador < 0 ? aMascara : aMascara.left(separador);
    const QString resto = separador < 0 ? QString() : aMascara.mid(separador + 1);
    const QChar blanco = resto.isEmpty() ? QChar(u' ') : resto.at(0);
    static const QString entradas = QStringLiteral("AaNnXx90DdHhBb#");
    int posicion = 0;
    for (qsizetype i = 0; i < mascara.size(); ++i) {
        const QChar c = mascara.at(i);
        if (c == u'>' || c == u'<' || c == u'!' || c == u'[' || c == u']' || c == u'{' || c == u'}')
            continue;
        if (c == u'\\') {
            ++i;  // the next character stands for itself
            ++posicion;
            continue;
        }
        if (entradas.contains(c) && (posicion >= aMostrado.size() || aMostrado.at(posicion) == blanco))
            return posicion;
        ++posicion;
    }
    return int(aMostrado.size());
}

namespace {

class TCursorMascara : public QObject {
public:
    explicit TCursorMascara(QLineEdit* aEdit) : QObject(aEdit), FEdit(aEdit) {}

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override
    {
        if (aObjeto == FEdit && aEvento->type() == QEvent::MouseButtonRelease && !FEdit->inputMask().isEmpty() &&
            !FEdit->hasSelectedText()) {
            const int libre = PrimeraPosicionLibre(FEdit->inputMask(), FEdit->displayText());
            if (FEdit->cursorPosition() > libre)
                FEdit->setCursorPosition(libre);
        }
        return false;
    }

private:
    QLineEdit* FEdit;
};

}  // namespace

void CursorAlPrimerLibre(QLineEdit* aEdit)
{
    // Once per edit.
    if (aEdit->property("CursorAlPrimerLibre").toBool())
        return;
    aEdit->setProperty("CursorAlPrimerLibre", true);
    aEdit->installEventFilter(new TCursorMascara(aEdit));
}
