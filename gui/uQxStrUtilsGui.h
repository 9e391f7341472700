#pragma once
// Text measures that need the windows.

#include <QFont>
#include <QString>

// The width in pixels of Text drawn with Font on the active form; 0 when no form is active.
int TextWidthActiveForm(const QString& Text, const QFont& Font);
