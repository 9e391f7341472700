#include "gui/uQxStrUtilsGui.h"

#include "gui/uAplicacion.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

int TextWidthActiveForm(const QString& Text, const QFont& Font)
{
    // Measured apart from the form, whose own font stays as it was.
    if (!QApplication::activeWindow())
        return 0;
    return QFontMetrics(Font).horizontalAdvance(Text);
}
