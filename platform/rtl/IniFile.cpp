#include "platform/rtl/IniFile.h"

#include "platform/rtl/MotivosFalla.h"

#include "platform/rtl/Codecs.h"
#include "platform/rtl/Strings.h"

#include <cerrno>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QByteArray Utf8Bom() { return QByteArray("\xEF\xBB\xBF", 3); }

bool SameName(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

// Header "[name]" → true and the trimmed name.
bool IsSectionHeader(const QString& line, QString& name)
{
    const QString t = Trim(line);
    if (t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']')) {
        name = Trim(t.mid(1, t.size() - 2));
        return true;
    }
    return false;
}

// A key line "name=value" (not a comment) → true with the trimmed name and value.
bool SplitKeyLine(const QString& line, QString& name, QString& value)
{
    const QString t = Trim(line);
    if (t.isEmpty() || t.startsWith(u';'))
        return false;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return false;
    name = Trim(t.left(eq));
    value = Trim(t.mid(eq + 1));
    return true;
}

QString StripQuotes(const QString& value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

}  // namespace

// --- Text files -------------------------------------------------------------------------------------------------

QStringList ReadTextFileLines(const QString& aFileName, bool* aUtf8)
{
    if (aUtf8)
        *aUtf8 = false;
    QFile file(aFileName);
    if (!QFileInfo::exists(aFileName))
        return {};
    if (!file.open(QIODevice::ReadOnly) || QFileInfo(aFileName).isDir()) {
        const int codigo = errno;
        throw EIniFileException(QStringLiteral("No se puede abrir el archivo \"%1\": %2")
                                    .arg(aFileName, QFileInfo(aFileName).isDir() ? MotivoErrorSistema(EISDIR)
                                                                                 : MotivoFallaDeArchivo(file, codigo)));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        const int codigo = errno;
        throw EIniFileException(QStringLiteral("No se puede leer el archivo \"%1\": %2")
                                    .arg(aFileName, MotivoFallaDeArchivo(file, codigo)));
    }
    QString text;
    if (bytes.startsWith(Utf8Bom())) {
        if (aUtf8)
            *aUtf8 = true;
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        text = DecodeCp1252(bytes);
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (text.isEmpty())
        return {};
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

void WriteTextFileLines(const QString& aFileName, const QStringList& aLines, bool aUtf8, bool aSoloEntero)
{
    QString text;
    for (const QString& line : aLines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    const QByteArray bytes = aUtf8 ? Utf8Bom() + text.toUtf8() : EncodeCp1252(text);

    QSaveFile file(aFileName);
    file.setDirectWriteFallback(!aSoloEntero);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = MotivoFallaDeArchivo(file, errno);
        file.cancelWriting();
        throw EIniFileException(QStringLiteral("No se puede escribir el archivo \"%1\": %2").arg(aFileName, reason));
    }
}

// --- TIniDocument -------------------------------------------------------------------------------------------------

void TIniDocument::Clear() { FSections.clear(); }

void TIniDocument::Parse(const QStringList& aLines)
{
    FSections.clear();
    FSections.append(Section{});  // lines before the first header
    for (const QString& line : aLines) {
        QString name;
        if (IsSectionHeader(line, name))
            FSections.append(Section{name, {}});
        else
            FSections.last().Lines.append(line);
    }
}

QStringList TIniDocument::Lines() const
{
    QStringList out;
    for (qsizetype i = 0; i < FSections.size(); ++i) {
        if (i > 0)
            out.append(u'[' + FSections[i].Name + u']');
        out.append(FSections[i].Lines);
    }
    return out;
}

int TIniDocument::SectionIndex(const QString& aSection) const
{
    for (qsizetype i = 1; i < FSections.size(); ++i)
        if (SameName(FSections[i].Name, aSection))
            return int(i);
    return -1;
}

bool TIniDocument::SectionExists(const QString& aSection) const { return SectionIndex(aSection) >= 0; }

bool TIniDocument::FindValue(const QString& aSection, const QString& aIdent, QString& aValue) const
{
    const int s = SectionIndex(aSection);
    if (s < 0)
        return false;
    for (const QString& line : FSections[s].Lines) {
        QString name, value;
        if (SplitKeyLine(line, name, value) && SameName(name, aIdent)) {
            aValue = value;
            return true;
        }
    }
    return false;
}

bool TIniDocument::ValueExists(const QString& aSection, const QString& aIdent) const
{
    QString value;
    return FindValue(aSection, aIdent, value);
}

QStringList TIniDocument::SectionNames() const
{
    QStringList out;
    for (qsizetype i = 1; i < FSections.size(); ++i) {
        bool seen = false;
        for (const QString& n : out)
            seen = seen || SameName(n, FSections[i].Name);
        if (!seen)
            out.append(FSections[i].Name);
    }
    return out;
}

QStringList TIniDocument::KeyNames(const QString& aSection) const
{
    QStringList out;
    const int s = SectionIndex(aSection);
    if (s < 0)
        return out;
    for (const QString& line : FSections[s].Lines) {
        QString name, value;
        if (!SplitKeyLine(line, name, value))
            continue;
        bool seen = false;
        for (const QString& n : out)
            seen = seen || SameName(n, name);
        if (!seen)
            out.append(name);
    }
    return out;
}

QStringList TIniDocument::SectionValues(const QString& aSection) const
{
    QStringList out;
    const int s = SectionIndex(aSection);
    if (s < 0)
        return out;
    for (const QString& line : FSections[s].Lines) {
        QString name, value;
        if (SplitKeyLine(line, name, value))
            out.append(name + u'=' + value);
        else if (!Trim(line).isEmpty() && !Trim(line).startsWith(u';'))
            out.append(Trim(line));
    }
    return out;
}

void TIniDocument::AddSection(const QString& aSection)
{
    if (FSections.isEmpty())
        FSections.append(Section{});
    if (SectionIndex(aSection) >= 0)
        return;
    // A blank line sets the new section apart from the text before it.
    Section& last = FSections.last();
    const bool fileHasText = FSections.size() > 1 || !last.Lines.isEmpty();
    if (fileHasText && (last.Lines.isEmpty() || !Trim(last.Lines.last()).isEmpty()))
        last.Lines.append(QString());
    FSections.append(Section{aSection, {}});
}

void TIniDocument::SetValue(const QString& aSection, const QString& aIdent, const QString& aValue)
{
    AddSection(aSection);
    Section& sec = FSections[SectionIndex(aSection)];
    const QString newLine = aIdent + u'=' + aValue;
    for (QString& line : sec.Lines) {
        QString name, value;
        if (SplitKeyLine(line, name, value) && SameName(name, aIdent)) {
            line = newLine;
            return;
        }
    }
    // After the section's last non-blank line, so the blank line before the next section stays in place.
    qsizetype at = sec.Lines.size();
    while (at > 0 && Trim(sec.Lines.at(at - 1)).isEmpty())
        --at;
    sec.Lines.insert(at, newLine);
}

void TIniDocument::EraseSection(const QString& aSection)
{
    for (qsizetype i = FSections.size() - 1; i >= 1; --i)
        if (SameName(FSections[i].Name, aSection))
            FSections.removeAt(i);
}

void TIniDocument::DeleteKey(const QString& aSection, const QString& aIdent)
{
    const int s = SectionIndex(aSection);
    if (s < 0)
        return;
    QStringList& lines = FSections[s].Lines;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        QString name, value;
        if (SplitKeyLine(lines.at(i), name, value) && SameName(name, aIdent))
            lines.removeAt(i);
    }
}

// --- TCustomIniFile -------------------------------------------------------------------------------------------

TCustomIniFile::TCustomIniFile(const QString& aFileName) : FFileName(aFileName) {}
TCustomIniFile::~TCustomIniFile() = default;

bool TCustomIniFile::SectionExists(const QString& Section) { return !ReadSection(Section).isEmpty(); }

bool TCustomIniFile::ValueExists(const QString& Section, const QString& Ident)
{
    for (const QString& k : ReadSection(Section))
        if (SameName(k, Ident))
            return true;
    return false;
}

int TCustomIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default)
{
    const QString text = ReadString(Section, Ident, QString());
    return text.isEmpty() ? Default : StrToIntDef(text, Default);
}

void TCustomIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default)
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

// --- TMemIniFile ----------------------------------------------------------------------------------------------

TMemIniFile::TMemIniFile(const QString& aFileName) : TCustomIniFile(aFileName) { Load(); }
TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Load() { FDoc.Parse(ReadTextFileLines(FFileName, &FUtf8)); }

QString TMemIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default)
{
    QString value;
    return FDoc.FindValue(Section, Ident, value) ? value : Default;
}

void TMemIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    FDoc.SetValue(Section, Ident, Value);
}

QStringList TMemIniFile::ReadSection(const QString& Section) { return FDoc.KeyNames(Section); }
QStringList TMemIniFile::ReadSections() { return FDoc.SectionNames(); }
QStringList TMemIniFile::ReadSectionValues(const QString& Section) { return FDoc.SectionValues(Section); }
void TMemIniFile::EraseSection(const QString& Section) { FDoc.EraseSection(Section); }
void TMemIniFile::DeleteKey(const QString& Section, const QString& Ident) { FDoc.DeleteKey(Section, Ident); }
bool TMemIniFile::SectionExists(const QString& Section) { return FDoc.SectionExists(Section); }
bool TMemIniFile::ValueExists(const QString& Section, const QString& Ident) { return FDoc.ValueExists(Section, Ident); }
void TMemIniFile::UpdateFile() { WriteTextFileLines(FFileName, FDoc.Lines(), FUtf8); }
void TMemIniFile::Clear() { FDoc.Parse({}); }
QStringList TMemIniFile::GetStrings() const { return FDoc.Lines(); }
void TMemIniFile::SetStrings(const QStringList& aLines) { FDoc.Parse(aLines); }

void TMemIniFile::Rename(const QString& aFileName, bool aReload)
{
    FFileName = aFileName;
    if (aReload)
        Load();
}

// --- TIniFile -------------------------------------------------------------------------------------------------

TIniFile::TIniFile(const QString& aFileName) : TCustomIniFile(aFileName) {}
TIniFile::~TIniFile() = default;

TIniDocument TIniFile::Snapshot(bool* aUtf8) const
{
    TIniDocument doc;
    try {
        doc.Parse(ReadTextFileLines(FFileName, aUtf8));
    } catch (const EIniFileException&) {
        doc.Parse({});
    }
    return doc;
}

template <class F> void TIniFile::Modify(F aEdit)
{
    bool utf8 = false;
    TIniDocument doc;
    doc.Parse(ReadTextFileLines(FFileName, &utf8));
    aEdit(doc);
    WriteTextFileLines(FFileName, doc.Lines(), utf8);
}

QString TIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default)
{
    QString value;
    return Snapshot().FindValue(Section, Ident, value) ? StripQuotes(value) : Default;
}

void TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    Modify([&](TIniDocument& d) { d.SetValue(Section, Ident, Value); });
}

void TIniFile::AddSection(const QString& Section)
{
    if (Snapshot().SectionExists(Section))
        return;
    Modify([&](TIniDocument& d) { d.AddSection(Section); });
}

QStringList TIniFile::ReadSection(const QString& Section) { return Snapshot().KeyNames(Section); }
QStringList TIniFile::ReadSections() { return Snapshot().SectionNames(); }
QStringList TIniFile::ReadSectionValues(const QString& Section) { return Snapshot().SectionValues(Section); }
bool TIniFile::SectionExists(const QString& Section) { return Snapshot().SectionExists(Section); }
bool TIniFile::ValueExists(const QString& Section, const QString& Ident)
{
    return Snapshot().ValueExists(Section, Ident);
}

void TIniFile::EraseSection(const QString& Section)
{
    if (Snapshot().SectionExists(Section))
        Modify([&](TIniDocument& d) { d.EraseSection(Section); });
}

void TIniFile::DeleteKey(const QString& Section, const QString& Ident)
{
    if (Snapshot().ValueExists(Section, Ident))
        Modify([&](TIniDocument& d) { d.DeleteKey(Section, Ident); });
}
