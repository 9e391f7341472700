#pragma once
// TSelectableCardListView: the selectable list with one card per record. Each shown field is a row of its card;
// the cards line up in rows (as many across as fit) and scroll by page, without scroll bars. Card width, indent,
// border colour, labelled fields and the height that fits a number of card rows are set through ICardGrid.

#include "controls/uSelectableItemListView.h"

class QListView;

class TSelectableCardListView : public TSelectableItemListView, public ICardGrid {
    Q_OBJECT
public:
    // ICardGrid
    void SetFieldPosition(const QString& FieldName, bool BeginsLayer, int IndexInLayer, int LayerIndex) override;
    void SetCardWidth(int v) override;
    int GetCardWidth() const override { return FCardWidth; }
    int CardIndent() const override { return FCardIndent; }
    int CellItemMaxLineCount() const override { return FMaxLineas; }
    void SetCardIndent(int v) override;
    void SetCellItemMaxLineCount(int v) override;
    void ShowFieldCaptions(const QStringList& aCampos) override;
    void SetLabeledFieldsByDBFieldName(const QHash<QString, QString>& Value) override;
    void SetBorderColor(const QColor& v) override;
    QColor BorderColor() const override { return FStyle3.Color; }

    // The card operations of IItemGrid.
    void AjustarAnchoAlTexto() override;
    void SetAutoWidth(bool v) override;
    void Clear() override {}
    void ApplyHeightBestFit(QWidget* AContainer, int MaxRowsCount, int HeightIncrement) override;
    void FixCarWithGrid() override;
    bool IsFocused() const override;
    int TopItemIndex() const override;
    void SetTopItemIndex(int v) override;

    // The card border's width (3).
    int CardBorderWidth() const { return 3; }
    // The size of one card with its indent.
    QSize TamanoTarjeta() const;
    // Draws the card of a view row.
    void PintarTarjeta(QPainter& p, const QRect& aRect, int aFila) const;
    bool BordeFoco() const { return FBordeFoco; }

protected:
    friend class TSelectableItemListView;
    explicit TSelectableCardListView(QWidget* Owner);
    QAbstractItemView* CrearVista(QWidget* Owner) override;
    void AplicarMultiSelect() override;
    void CrearItemsVisibles(const QStringList& aCampos) override;
    void CambiarFoco(bool aFoco) override;
    void ConfigurarGrilla() override;
    void Repintar() override;

private:
    int FCardWidth = 230;
    int FCardIndent = 1;
    int FMaxLineas = 3;
    bool FAutoWidth = false;
    bool FBordeFoco = false;
};
