/*
 * Climbs Qt's parent links and descends its child lists, appending the controls it meets to a list
 * the caller owns, and answers kinship questions from the same links. The two callback methods
 * gather their whole list first and only then call out.
 */
#include "forms/UQxControlIterator.h"

#include <QWidget>

bool TQxControlIterator::IsParent(const QWidget* AParent, const QWidget* AChild)
{
    return AChild && AChild->parentWidget() == AParent;
}

bool TQxControlIterator::IsAncestor(const QWidget* AAncestor, const QWidget* AControl)
{
    // The climb begins at the parent, so a control is not its own ancestor, and a null control or
    // a null ancestor gives false.
    for (const QWidget* w = AControl ? AControl->parentWidget() : nullptr; w; w = w->parentWidget())
        if (w == AAncestor)
            return true;
    return false;
}

bool TQxControlIterator::IsRoot(const QWidget* AControl) { return AControl && !AControl->parentWidget(); }

void TQxControlIterator::AddAllAncestors(QWidget* AControl, QList<QWidget*>& ALista)
{
    for (QWidget* w = AControl->parentWidget(); w; w = w->parentWidget())
        ALista.append(w);
}

void TQxControlIterator::AddAllDescendants(QWidget* AControl, QList<QWidget*>& ALista)
{
    // Windows of their own (dialogs, pop-ups) that a control owns are not part of its tree.
    for (QObject* o : AControl->children())
        if (auto w = qobject_cast<QWidget*>(o); w && !w->isWindow()) {
            ALista.append(w);
            AddAllDescendants(w, ALista);
        }
}

void TQxControlIterator::AddItAndAllItsAncestors(QWidget* AControl, QList<QWidget*>& ALista)
{
    ALista.append(AControl);
    AddAllAncestors(AControl, ALista);
}

void TQxControlIterator::AddItAndAllItsDescendants(QWidget* AControl, QList<QWidget*>& ALista)
{
    ALista.append(AControl);
    AddAllDescendants(AControl, ALista);
}

void TQxControlIterator::ForControlAndItsDescendantsDo(QWidget* AControl, const TProcedimiento& AProcedimiento) const
{
    // The list is complete before the first call, so the callback may add or move controls without
    // upsetting the walk, but it must not delete one still waiting in the list.
    QList<QWidget*> lista;
    AddItAndAllItsDescendants(AControl, lista);
    for (QWidget* w : lista)
        AProcedimiento(w);
}

void TQxControlIterator::ForEachDescendantsDo(QWidget* AControl, const TProcedimiento& AProcedimiento) const
{
    QList<QWidget*> lista;
    AddAllDescendants(AControl, lista);
    for (QWidget* w : lista)
        AProcedimiento(w);
}
