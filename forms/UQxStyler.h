#pragma once
// TQxStyler: the flat theme's registry. Each styler of the table (TablaStylers, kept as data so later control
// classes plug in) registers the classes it styles; a control is styled by the styler of its exact class (its
// platform name, ClaseDeEstilo), never by a base class's: a class without an entry goes to the null styler, which
// logs it and changes nothing. A class registered by two stylers makes the registry's creation fail.

#include "forms/UQxControlIterator.h"
#include "forms/UQxControlStyler.h"

#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

using TFabricaStyler = std::function<std::unique_ptr<TQxControlStyler>()>;

// The stylers of the theme, in registration order.
const std::vector<TFabricaStyler>& TablaStylers();

class TQxStyler {
public:
    // Throws EQxStyler when a class is listed twice.
    explicit TQxStyler(const std::vector<TFabricaStyler>& aTabla = TablaStylers());
    ~TQxStyler();
    TQxStyler(const TQxStyler&) = delete;
    TQxStyler& operator=(const TQxStyler&) = delete;

    void SetStyle(QWidget* AControl);
    void SetStyleToControlAndItsDescendants(QWidget* AControl);
    void SetStyleToAllDescendants(QWidget* AControl);
    void SetControlEnabled(QWidget* AControl, bool AEnabled, bool AChangeFormat);
    void SetControlReadOnly(QWidget* AControl, bool AReadOnly, bool AChangeFormat);
    void ExcludeControl(QWidget* AControl) { FExcludedControls.append(AControl); }

    // The styler of a control (the null styler for a class without one).
    TQxComponentStyler& StylerDe(const QWidget* AControl);

private:
    QHash<QString, TQxComponentStyler*> FStylerPorObjectClass;
    std::vector<std::unique_ptr<TQxControlStyler>> FStylers;
    TQxComponentStylerNull FQxComponentStylerNull;
    TQxControlIterator FQxControlIterator;
    QList<const QWidget*> FExcludedControls;
};

class EQxStyler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
