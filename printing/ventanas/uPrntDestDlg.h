#pragma once
// The destination dialog's base: the set of printing modes a caller allows (Destinations), the mode the user chose
// (PrintingDestination) and the save and print dialogs the destinations use afterwards. Execute shows the choice.

#include "printing/uPrntDestConst.h"

#include <QObject>
#include <initializer_list>

class TSaveDialogJw;
class TPrintDialogJw;

// A set of printing modes: one bit per ordinal, bit 0 = pmScreen.
class TSetPrntMode {
public:
    constexpr TSetPrntMode() = default;
    constexpr TSetPrntMode(std::initializer_list<TPrintingMode> aModos)
    {
        for (TPrintingMode m : aModos)
            FBits |= Bit(m);
    }
    static constexpr TSetPrntMode FromBits(unsigned aBits)
    {
        TSetPrntMode s;
        s.FBits = aBits & ((1u << (pmMail + 1)) - 1);
        return s;
    }

    constexpr bool Contains(TPrintingMode aModo) const { return (FBits & Bit(aModo)) != 0; }
    constexpr TSetPrntMode& Include(TPrintingMode aModo)
    {
        FBits |= Bit(aModo);
        return *this;
    }
    constexpr TSetPrntMode& Exclude(TPrintingMode aModo)
    {
        FBits &= ~Bit(aModo);
        return *this;
    }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr unsigned Bits() const { return FBits; }
    constexpr TSetPrntMode operator+(TSetPrntMode aOtro) const { return FromBits(FBits | aOtro.FBits); }
    constexpr TSetPrntMode operator*(TSetPrntMode aOtro) const { return FromBits(FBits & aOtro.FBits); }
    constexpr bool operator==(const TSetPrntMode&) const = default;

private:
    static constexpr unsigned Bit(TPrintingMode aModo) { return 1u << unsigned(aModo); }
    unsigned FBits = 0;
};

class TPrntDestDlg : public QObject {
    Q_OBJECT
public:
    explicit TPrntDestDlg(QObject* aOwner = nullptr);
    ~TPrntDestDlg() override;

    TSetPrntMode Destinations() const { return FDestinations; }
    void SetDestinations(TSetPrntMode aValue) { FDestinations = aValue; }
    TPrintingMode PrintingDestination() const { return FPrintingDestination; }
    TSaveDialogJw* SaveDialog() const { return FSaveDialog; }
    TPrintDialogJw* PrintDialog() const { return FPrintDialog; }

    // Shows the choice; true when the user chose a destination (PrintingDestination then holds its mode).
    virtual bool Execute() = 0;

protected:
    TPrintingMode FPrintingDestination = pmScreen;
    TSetPrntMode FDestinations{pmScreen, pmPrinter, pmTxtFile};
    TSaveDialogJw* FSaveDialog = nullptr;
    TPrintDialogJw* FPrintDialog = nullptr;
};
