#pragma once
// Bands of a print template: the master band (code "A") and nested detail bands (codes "AA", "AB", "AAA" ...) that
// group template lines by the variables they print, so that detail lines repeat once per record. The application
// defines the bands and their variables and drives their end-of-data flags.

#include "printing/uPDToken.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

enum TBandType { btMaster, btDetail };
enum TPrintableVar { pvPrintAlways, pvPrintData };

class TPDDetailBands;

class TPDCustomBand {
public:
    explicit TPDCustomBand(const QString& aName, TBandType aTipo);
    virtual ~TPDCustomBand();
    TPDCustomBand(const TPDCustomBand&) = delete;
    TPDCustomBand& operator=(const TPDCustomBand&) = delete;

    // Adds a variable (and, for pvPrintData, to the print-with-data variables); its index.
    int Add(const QString& Variable, TPrintableVar PrintableVar = pvPrintAlways);
    // A detail band under this one, with the next index and code.
    virtual TPDCustomBand* CreateDetailBand(const QString& aName);
    // Upper-cases the line and adds it when it holds "@" and is new (its index, else -1); counts the lines equal to
    // the band's first line.
    int AddLine(const QString& Line);
    // Empties lines and tokens (and the detail bands'); with clearVariables the variables too.
    virtual void Clear(bool clearVariables);

    QStringList Variables;
    QStringList CondPrintVars;  // sorted
    QStringList Lines;
    std::vector<std::unique_ptr<TPDToken>> Tokens;
    std::unique_ptr<TPDDetailBands> PDDetailBands;
    QString Name;
    bool ReachEOF = true;
    int Index = 0;
    QString Code;
    TBandType BandType;
    bool BandInTyp = false;
    int LinesCount = 0;

    // The tokens of template line aFila, in order.
    std::vector<TPDToken*> TokensDeFila(int aFila) const;
    const char* ClassName() const { return BandType == btMaster ? "TPDMasterBand" : "TPDDetailBand"; }
};

class TPDCustomBands {
public:
    virtual ~TPDCustomBands();
    TPDCustomBand* Add(std::unique_ptr<TPDCustomBand> aBand);
    // The band at Index (from 1); none outside 1 to the count or above 255.
    TPDCustomBand* Band(int Index) const;
    // Depth first, in list order, names compared without regard to case.
    TPDCustomBand* BandByName(const QString& Name) const;
    int TotBands() const { return int(FBands.size()); }
    virtual void Clear(bool clearVariables);

protected:
    std::vector<std::unique_ptr<TPDCustomBand>> FBands;
};

class TPDDetailBands : public TPDCustomBands {};

class TPDBands : public TPDCustomBands {
public:
    // One master band without a name and with code "A".
    TPDBands();
    TPDCustomBand* PDMasterBand() const;
    // Back to a new set holding only the master band (the object stays, so references to it stay valid).
    void Reiniciar();
    // Every band, depth first.
    std::vector<TPDCustomBand*> Todas() const;
};
