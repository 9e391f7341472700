/*
 * Keeps the tree of print bands: each band owns its tokens and a list of detail bands, which own
 * theirs in turn. Band pointers handed out are borrowed and die when Reiniciar empties the list,
 * while Clear keeps the bands and empties their contents. Lookups walk the tree depth first.
 */
#include "printing/uPDBands.h"

TPDCustomBand::TPDCustomBand(const QString& aName, TBandType aTipo)
    : PDDetailBands(std::make_unique<TPDDetailBands>()), Name(aName), BandType(aTipo), BandInTyp(aTipo == btMaster)
{}

TPDCustomBand::~TPDCustomBand() = default;

int TPDCustomBand::Add(const QString& Variable, TPrintableVar PrintableVar)
{
    const QString v = Variable.toUpper();
    // Duplicates are kept here, so the returned index is that of the new entry; CondPrintVars
    // holds each name once.
    Variables << v;
    if (PrintableVar == pvPrintData && !CondPrintVars.contains(v)) {
        CondPrintVars << v;
        CondPrintVars.sort();
    }
    return int(Variables.size()) - 1;
}

TPDCustomBand* TPDCustomBand::CreateDetailBand(const QString& aName)
{
    auto b = std::make_unique<TPDCustomBand>(aName, btDetail);
    b->Index = PDDetailBands->TotBands();
    // The band count before adding gives the letter: the second detail band under "A" has Index 1
    // and code "AB". A longer code thus means a deeper band, which the parser relies on.
    b->Code = Code + QChar(u'A' + b->Index);
    return PDDetailBands->Add(std::move(b));
}

int TPDCustomBand::AddLine(const QString& Line)
{
    const QString l = Line.toUpper();
    // Must precede the duplicate test, which returns early: adding the same first line twice
    // leaves one entry in Lines and LinesCount 2.
    if (!Lines.isEmpty() && l == Lines.front())
        ++LinesCount;
    if (!l.contains(u'@') || Lines.contains(l))
        return -1;
    if (Lines.isEmpty())
        LinesCount = 1;
    Lines << l;
    return int(Lines.size()) - 1;
}

void TPDCustomBand::Clear(bool clearVariables)
{
    if (clearVariables) {
        Variables.clear();
        CondPrintVars.clear();
    }
    PDDetailBands->Clear(clearVariables);
    Lines.clear();
    Tokens.clear();
    LinesCount = 0;
}

std::vector<TPDToken*> TPDCustomBand::TokensDeFila(int aFila) const
{
    std::vector<TPDToken*> out;
    for (const auto& t : Tokens)
        if (t->Row() == aFila)
            out.push_back(t.get());
    return out;
}

TPDCustomBands::~TPDCustomBands() = default;

TPDCustomBand* TPDCustomBands::Add(std::unique_ptr<TPDCustomBand> aBand)
{
    FBands.push_back(std::move(aBand));
    return FBands.back().get();
}

TPDCustomBand* TPDCustomBands::Band(int Index) const
{
    if (Index < 1 || Index > TotBands() || Index > 255)
        return nullptr;
    return FBands[size_t(Index - 1)].get();
}

TPDCustomBand* TPDCustomBands::BandByName(const QString& Name) const
{
    for (const auto& b : FBands) {
        if (b->Name.compare(Name, Qt::CaseInsensitive) == 0)
            return b.get();
        if (TPDCustomBand* d = b->PDDetailBands->BandByName(Name))
            return d;
    }
    return nullptr;
}

void TPDCustomBands::Clear(bool clearVariables)
{
    for (const auto& b : FBands)
        b->Clear(clearVariables);
}

TPDBands::TPDBands()
{
    auto m = std::make_unique<TPDCustomBand>(QString(), btMaster);
    m->Code = QStringLiteral("A");
    Add(std::move(m));
}

void TPDBands::Reiniciar()
{
    // Destroys the whole tree, detail bands and tokens included, so band or token pointers taken
    // earlier must be dropped.
    FBands.clear();
    auto m = std::make_unique<TPDCustomBand>(QString(), btMaster);
    m->Code = QStringLiteral("A");
    Add(std::move(m));
}

TPDCustomBand* TPDBands::PDMasterBand() const
{
    for (const auto& b : FBands)
        if (b->BandType == btMaster)
            return b.get();
    return nullptr;
}

namespace {
void Recorrer(const TPDCustomBands& aBands, std::vector<TPDCustomBand*>& aOut, int aTot)
{
    // A parent comes before its detail bands in the result.
    for (int i = 1; i <= aTot; ++i) {
        TPDCustomBand* b = aBands.Band(i);
        aOut.push_back(b);
        Recorrer(*b->PDDetailBands, aOut, b->PDDetailBands->TotBands());
    }
}
}  // namespace

std::vector<TPDCustomBand*> TPDBands::Todas() const
{
    std::vector<TPDCustomBand*> out;
    Recorrer(*this, out, TotBands());
    return out;
}
