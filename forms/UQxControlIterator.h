#pragma once
// The walk over a window's control tree: a control, then its first child and that child's descendants, then its
// second child, and so on (children in the order the parent holds them).

#include <QList>
#include <functional>

class QWidget;

class TQxControlIterator {
public:
    using TProcedimiento = std::function<void(QWidget*)>;

    static bool IsParent(const QWidget* AParent, const QWidget* AChild);
    static bool IsChild(const QWidget* AChild, const QWidget* AParent) { return IsParent(AParent, AChild); }
    static bool IsAncestor(const QWidget* AAncestor, const QWidget* AControl);
    static bool IsDescendant(const QWidget* AControl, const QWidget* AAncestor)
    {
        return IsAncestor(AAncestor, AControl);
    }
    static bool IsRoot(const QWidget* AControl);

    static void AddIt(QWidget* AControl, QList<QWidget*>& ALista) { ALista.append(AControl); }
    static void AddAllAncestors(QWidget* AControl, QList<QWidget*>& ALista);
    static void AddAllDescendants(QWidget* AControl, QList<QWidget*>& ALista);
    static void AddItAndAllItsAncestors(QWidget* AControl, QList<QWidget*>& ALista);
    static void AddItAndAllItsDescendants(QWidget* AControl, QList<QWidget*>& ALista);

    void ForControlAndItsDescendantsDo(QWidget* AControl, const TProcedimiento& AProcedimiento) const;
    void ForEachDescendantsDo(QWidget* AControl, const TProcedimiento& AProcedimiento) const;
};
