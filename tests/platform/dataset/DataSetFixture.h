/*
 * Builds an opened in-memory table from literal rows and reads one of its columns back as text.
 * MakeDocs declares the fields, opens the table, appends and posts the rows in the given order,
 * and hands ownership to the caller. Column then reads by view index, so a test can compare
 * contents without moving the cursor.
 */
#pragma once
// A small memory table of sales documents used by the dataset tests.

#include "platform/dataset/MemData.h"
#include "platform/rtl/DateTime.h"

#include <QStringList>

#include <memory>

struct DocRow {
    const char* tComp;
    const char* nComp;
    const char* codClient;
    double importe;
    bool vencido;
};

inline std::unique_ptr<TMemData> MakeDocs(std::initializer_list<DocRow> rows)
{
    auto t = std::make_unique<TMemData>();
    t->SetName(QStringLiteral("mdDocs"));
    t->AddField<TStringField>(QStringLiteral("T_Comp"), 3);
    t->AddField<TStringField>(QStringLiteral("N_Comp"), 14);
    t->AddField<TStringField>(QStringLiteral("Cod_Client"), 6);
    t->AddField<TFloatField>(QStringLiteral("Importe"));
    t->AddField<TBooleanField>(QStringLiteral("Vencido"));
    // The fields have to be in place by now, because AddField throws on an open dataset.
    t->Open();
    for (const DocRow& r : rows) {
        t->Append();
        t->FieldByName(QStringLiteral("T_Comp"))->SetAsString(QString::fromUtf8(r.tComp));
        t->FieldByName(QStringLiteral("N_Comp"))->SetAsString(QString::fromUtf8(r.nComp));
        t->FieldByName(QStringLiteral("Cod_Client"))->SetAsString(QString::fromUtf8(r.codClient));
        t->FieldByName(QStringLiteral("Importe"))->SetAsFloat(r.importe);
        t->FieldByName(QStringLiteral("Vencido"))->SetAsBoolean(r.vencido);
        t->Post();
    }
    // Appending left the cursor on the last row; tests count on starting at record 1.
    t->First();
    return t;
}

// The values of one field in view order.
inline QStringList Column(TDataSet& ds, const QString& field)
{
    QStringList out;
    const TField* f = ds.FieldByName(field);
    for (int i = 0; i < ds.ViewRecordCount(); ++i)
        out << ds.ValueAt(i, f).ToString();
    return out;
}
