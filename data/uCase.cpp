#include "data/uCase.h"

#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace {

// Lower-case rows of the folding table (code point -> base letter).
QChar FoldLower(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 224 && u <= 229)
        return u'a';
    if (u == 231)
        return u'c';
    if (u >= 232 && u <= 235)
        return u'e';
    if (u >= 236 && u <= 239)
        return u'i';
    if (u == 240)
        return u'd';
    if ((u >= 242 && u <= 246) || u == 248)
        return u'o';
    if (u >= 249 && u <= 252)
        return u'u';
    if (u == 253 || u == 255)
        return u'y';
    if (u == 353)
        return u's';
    if (u == 382)
        return u'z';
    if (u == 402)
        return u'f';
    return c;
}

// Upper-case rows (sensitive form only).
QChar FoldUpper(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 192 && u <= 197)
        return u'A';
    if (u == 199)
        return u'C';
    if (u >= 200 && u <= 203)
        return u'E';
    if (u >= 204 && u <= 207)
        return u'I';
    if ((u >= 210 && u <= 214) || u == 216)
        return u'O';
    if (u >= 217 && u <= 220)
        return u'U';
    return c;
}

int Sign(int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); }

int Ordinal(const QString& a, const QString& b) { return Sign(QString::compare(a, b, Qt::CaseSensitive)); }
int CaseInsensitive(const QString& a, const QString& b) { return Sign(QString::compare(a, b, Qt::CaseInsensitive)); }

bool IsNumericType(VarType t)
{
    return t == VarType::SmallInt || t == VarType::Integer || t == VarType::Int64 || t == VarType::Double ||
           t == VarType::Currency;
}

// The tables whose text fields compare without regard to case and accents, with the fields that compare exactly.
struct TableFields {
    const char* Table;
    const char* ExactFields;
};

const TableFields Tables[] = {
    {"CFA01", "FILLER,AR_CARTERA,AR_CTA_ACR,AR_CTA_DEU,AR_DOC_ACR,AR_DOC_DEU,AR_GASTOS,"
              "AR_INGRESO,CHE_CLIENT,CHE_PROVEE,COD_MODELO,D_CLIENTE,D_PROVEEDO,D_TARJETA,"
              "DE_CARTERA,DE_CRE_ACR,DE_CRE_DEU,DE_CTA_ACR,DE_CTA_DEU,DE_CUPONES,DE_DEPOSIT,"
              "DE_DOC_ACR,DE_DOC_DEU,DE_EMISION,DE_GASTOS,DE_INGRESO,DESCRIPCIO,DISPO,FILTROS,"
              "H_CLIENTE,H_PROVEEDO,H_TARJETA,ORIGEN_DIS,TITULO_REP"},
    {"CFA10", "FILLER,AR_CARTERA,AR_CTA_ACR,AR_CTA_DEU,AR_DOC_ACR,AR_DOC_DEU,AR_GASTOS,"
              "AR_INGRESO,CHE_CLIENT,CHE_PROVEE,D_CLIENTE,D_PROVEEDO,DE_CARTERA,DE_CRE_ACR,"
              "DE_CRE_DEU,DE_CTA_ACR,DE_CTA_DEU,DE_CUPONES,DE_DEPOSIT,DE_DOC_ACR,DE_DOC_DEU,"
              "DE_EMISION,DE_GASTOS,DE_INGRESO,DISPO,H_CLIENTE,H_PROVEEDO,ORIGEN_DIS,TITULO_REP"},
    {"CPA01", "COD_PROVEE,PROVINCIA,COD_DEPOSI,COD_SECTOR,COD_GASTO,CODCOM_FON,COD_RUBRO,"
              "CTO_PRO,TASIEN_DEB,TASIEN_CRE,TASIEN_FAC"},
    {"CPA20", "PROVINCIA,TCOMP_IN_C,COD_RUBRO,CTO_PRO"},
    {"CPA21", "T_COMP,TIPO_ASIEN"},
    {"CPA35", "FILLER,AUTORIZO,COD_COMPRA,COD_PROVEE,HORA_AUTOR,INC_II,INC_IVA,LEYENDA_1,"
              "LEYENDA_2,LEYENDA_3,LEYENDA_4,LEYENDA_5,N_ORDEN_CO,OBSERVACIO,COD_CLASIF,"
              "HORA_INGRESO"},
    {"CPA41", "N_ORDEN_CO"},
    {"CPA121", "N_ORDEN_CO"},
    {"CPA45", "COD_CONCEP,COD_COSTO"},
    {"CPA70", "COD_GASTO,TIPO_ASIEN,TASIEN_DEB,TASIEN_CRE"},
    {"CPA95", "COD_PROVEE,COD_CLASIF,LEYEN_CF"},
    {"CPA128", "FILLER,COD_PERFIL,DESCRIPCIO,COMP_CONCE,COD_CONCEP,CTR_TASIEN,COMP_SECTO,"
               "COD_SECTOR,CTR_F_EMIS,CTR_F_CONT,CTR_CONDIC,COND_DEF,CTR_CUOTAS,COMP_BONIF,"
               "COMP_BONAR,COMP_PREC,COMP_DEPOS,DEPOSITO,COMP_DOCEL,COMP_LISTA,COMP_OBS,LEYENDA,"
               "DIFE_COMP,VERIF_DESV,COMP_MONED,COMP_COTIZ,MONEDA_DEF,COMP_OPERA,COMP_TIPO,"
               "COMP_NUMPA,REF_OC_FCR,REC_MAS_OC,TIPEA_ART,DUPLICA,CTR_FC_DIF,CTR_FS_DIF,"
               "PRECIO_FAC,COMP_CLACO,CLAS_H_FAC,SIEMPR_CLA,CONTR_CLAS,IVA_IMPUES,UNIDAD_COM,"
               "UNIDAD_HAB,OBSERVACIO,D_TCOMPFON,GENERA_ASIENTO,ASIENTO_MODELO,"
               "PARAM_CONTA_PROVEEDOR_OCASIONAL"},
    {"CTA16", "CLIENTE,N_COMP_REC,N_COM_RECH,N_COMP_SAL,N_CUIT,PROVEEDOR,T_COMP_REC,T_COM_RECH,"
              "T_COMP_SAL,ULT_N_COMP,ULT_T_COMP,RAZON_EMIS"},
    {"CTA18", "COD_TARJET,N_AUTORIZA,N_COMP_DEP,N_COMP_REC,N_DOC,N_SOCIO,T_COMP_DEP,T_COMP_REC,"
              "T_DOC,T_COMP_SAL,N_COMP_SAL"},
    {"CTA37", "FILLER,COD_CLIENT,RAZON_SOCI"},
    {"CTA38", "FILLER,COD_PROVEE,NOM_PROVEE"},
    {"GVA05", "COD_ZONA"},
    {"GVA14", "COD_CLIENT,COD_PROVIN,COD_TRANSP,COD_VENDED,COD_ZONA,ENV_PROV,GRUPO_EMPR,"
              "ZONA_ENVIO,COD_RUBRO,CTO_CLI"},
    {"GVA19", "COD_CLIENT,COD_PROVIN,COD_TRANSP,COD_VENDED,COD_ZONA,ENV_PROV,GRUPO_EMPR,"
              "ZONA_ENVIO,COD_RUBRO,CTO_CLI"},
    {"GVA15", "IDENT_COMP,TIPO_ASIEN"},
    {"GVA38", "COD_PROVIN,T_COMP,COD_RUBRO,CTO_CLI"},
    {"GVA39", "N_COTIZ"},
    {"GVA45", "COD_MODELO,T_COMP"},
    {"GVA51", "FILLER,AGRART_FAC,AGRART_PED,BONIFIC,BONIF_ARTI,BONIF_DEF,CANTIDAD,CITI_EDITA,"
              "CITI_OPERA,CITI_TIPO,COD_PERFIL,COMP_REFER,COND_DEF,COND_VENTA,COT_REF,"
              "CRITER_B_A,D_CLIENTE,D_COND_VEN,D_DEPOSITO,D_LEY1,D_LEY2,D_LEY3,D_LEY4,D_LEY5,"
              "D_MONEDA,D_TIPO_ASI,D_TRANSPOR,D_VENDEDOR,DEF_LISTA,DEPOSITO,DESCRIPCIO,DESC_AD,"
              "DESC_DEPO,DOCUMENTOS,F_CODOP_D,F_CODOP_DV,F_CODOP_H,F_CODOP_HV,F_CONCEPTO,"
              "F_CON_DESC,F_CTA_D,F_CTA_H,F_LEYEN_D,F_LEYEN_DV,F_LEYEN_H,F_LEYEN_HV,FACT_PED,"
              "FACT_RAPID,FECHA,FIJAPRECOT,FIJA_COTMO,LEYENDAS,LIMITE_CRE,LISTA_PREC,MONEDA,"
              "PRECIO,REF_DEF,REFE_COTI,REM_SINPRE,RES_DEP_FC,RES_PRE_FC,T_HOJA_CF,TALFAC_PED,"
              "TAL_FACTUR,TAL_PEDIDO,TAL_REMITO,TIPO_ASIEN,TRANSPORTE,UNIDAD_VEN,VALIDA_PED,"
              "VENDEDOR,EDITA_CUOT,BONIF_PIE,FLETE_PIE,INTER_PIE,CONTROL_D,MANT_DE_AD,"
              "LIMI_SENIA,RES_PRE_SE,PLAN_PED,RES_DISTRI,UNIDAD_HAB,MOD_CLAFAC,CLAS_H_FAC,"
              "SIEMP_CLAF,CONTR_CLAF,MOD_CLAPED,CLAS_H_PED,SIEMP_CLAP,CONTR_CLAP,SKIN_FAC,"
              "SKIN_PED,GENERA_ASIENTO,ASIENTO_MODELO,PARAM_CONTA_CLIENTE_OCASIONAL,"
              "EDITA_CUENTA_CN_ASIENTO"},
    {"GVA81", "COD_CLASIF"},
    {"GVA141", "COD_IMPUES,MODELO,PROVINCIA"},
    {"IVA01", "COD_CLIE,COD_PROVIN,COSTO_CL_1,COSTO_CL_2,MOD_ING_CO"},
    {"IVA02", "COD_PROV,COD_PROVIN,COSTO_PR_1,COSTO_PR_2,MOD_ING_CO"},
    {"IVA03", "T_COMP"},
    {"IVA17", "MOD_ING_CO"},
    {"SBA02", "COD_COMP"},
    {"SBA05", "COD_COMP"},
    {"SBA04", "COD_COMP,C_COMP_ORI,N_COMP_ORI"},
    {"SBA07", "COD_COMP,N_COMP,COD_CLASIF"},
    {"SBA08", "COD_COMP,COD_CLIENT,COD_PROVEE"},
    {"SBA14", "CLIENTE,N_COMP_REC,N_COMP_RCH,N_COMP_SAL,N_CUIT,PROVEEDOR,T_COMP_REC,T_COMP_RCH,"
              "T_COMP_SAL,ULT_N_COMP,ULT_T_COMP"},
    {"SBA15", "N_COMP_EMI,N_COMP_PAS,N_COMP_RCH,PROVEEDOR,T_COMP_EMI,T_COMP_PAS,T_COMP_RCH,"
              "ULT_N_COMP,ULT_T_COMP"},
    {"SBA18", "N_COMP_EMI,N_COMP_PAS,N_COMP_RCH,PROVEEDOR,T_COMP_EMI,T_COMP_PAS,T_COMP_RCH,"
              "ULT_N_COMP,ULT_T_COMP"},
    {"SBA17", "CLIENTE,N_COMP_REC,N_COMP_RCH,N_COMP_SAL,PROVEEDOR,T_COMP_REC,T_COMP_RCH,"
              "T_COMP_SAL,ULT_N_COMP,ULT_T_COMP"},
    {"SBA20", "N_COMP_DEP,N_COMP_REC,T_COMP_DEP,T_COMP_REC,T_DOC,T_COMP_SAL,N_COMP_SAL"},
    {"SBA22", "COD_TARJET"},
    {"SBA23", "CLIENTE,N_COMP,T_COMP"},
    {"SBA24", "N_AUTORIZA,N_COMP_DEP,N_COMP_REC,N_SOCIO,T_COMP_DEP,T_COMP_REC,T_DOC,TELEFONO,"
              "TERM_ID,LOTE,HORA_REC"},
    {"SBA27", "N_COMP_ORI,N_COMP_REV,T_COMP_ORI,T_COMP_REV"},
    {"SBA32", "COD_CENTRO"},
    {"SBA33", "COD_CENTRO,COD_COMP"},
    {"SBA41", "COD_PER"},
    {"SBA43", "FILLER"},
    {"STA11", "COD_ARTICU,COD_DEP,CTO_COMPRA,CTO_VENTAS,ESCALA_1,ESCALA_2,MOD_DESCAR,UNIDAD_MED,"
              "BASE,VALOR1,VALOR2,COD_PLANTI,COD_TIPOB"},
    {"STA22", "COD_SUCURS"},
    {"STA87", "FILLER,COD_ARTGEN,UNIDAD_MED,ID_FOLDER"},
    {"STA102", "NCOMP_IN_S,TCOMP_IN_S"},
    {"TRA02", "COD_DEP,COD_SECTOR"},
    {"TRA22", "COD_COMP,MON_CTA,N_TYP,TIPO,TIPO_ASOC"},
    {"TRA32", "FILLER,COD_BANCO,NOM_BANCO"},
    {"TRA46", "CLAVE,COD_COMP,COD_MOZO,COD_MAPA"},
    {"TRA47", "COD_COMP,COD_REPART"},
    {"TRA60", "COD_MONEDA"},
    {"TRA125", "TIPO_FECHA"},
};

const QHash<QString, QSet<QString>>& ExactFields()
{
    static const QHash<QString, QSet<QString>> map = [] {
        QHash<QString, QSet<QString>> m;
        for (const TableFields& t : Tables) {
            QSet<QString>& set = m[QString::fromLatin1(t.Table)];
            for (const QString& f : QString::fromLatin1(t.ExactFields).split(u','))
                set.insert(f);
        }
        return m;
    }();
    return map;
}

}  // namespace

QString TCase::NormalizeText(const QString& Str)
{
    QString s = Str.toLower();
    for (QChar& c : s)
        c = FoldLower(c);
    return s;
}

QString TCase::NormalizeTextSensitive(const QString& Str)
{
    QString s = Str;
    for (QChar& c : s)
        c = FoldLower(FoldUpper(c));
    return s;
}

int TCase::CompareText(const QString& S1, const QString& S2, bool Insensitive)
{
    if (Insensitive)
        return CaseInsensitive(NormalizeText(S1), NormalizeText(S2));
    return Ordinal(NormalizeTextSensitive(S1), NormalizeTextSensitive(S2));
}

int TCase::CompareText(const QString& S1, const QString& S2, bool InsensitiveField, bool InsensitiveSearch)
{
    const qsizetype n = qMin(S1.size(), S2.size());
    const QString a = S1.left(n);
    const QString b = S2.left(n);
    if (InsensitiveField) {
        const int r = CaseInsensitive(NormalizeText(a), NormalizeText(b));
        if (r != 0 || InsensitiveSearch)
            return r;
        return Ordinal(a, b);
    }
    if (InsensitiveSearch)
        return CaseInsensitive(NormalizeText(a), NormalizeText(b));
    return Ordinal(a, b);
}

bool TCase::StartsWithText(const QString& Str, const QString& substr, bool Insensitive)
{
    if (substr.isEmpty())
        return true;
    if (Insensitive)
        return NormalizeText(Str).startsWith(NormalizeText(substr));
    return Str.startsWith(substr);
}

bool TCase::StartsWithText(const QString& Str, const QString& substr, bool InsensitiveField, bool InsensitiveSearch)
{
    if (substr.isEmpty())
        return false;
    if (InsensitiveField) {
        const bool r = NormalizeText(Str).startsWith(NormalizeText(substr));
        if (!r || InsensitiveSearch)
            return r;
    }
    return Str.startsWith(substr);
}

int TCase::Compare(const Variant& V1, const Variant& V2, bool Insensitive)
{
    return Compare(V1, V2, V1.Type(), Insensitive);
}

int TCase::Compare(const Variant& V1, const Variant& V2, VarType aType, bool Insensitive)
{
    if (IsNumericType(aType))
        return CompareNumber(V1, V2, aType);
    return CompareText(V1.ToString(), V2.ToString(), Insensitive);
}

int TCase::CompareNumber(const Variant& V1, const Variant& V2, VarType aType)
{
    // Brings a value to the type: numbers convert, texts that do not read as numbers count as 0.
    auto convert = [aType](const Variant& v, long double& out) -> bool {
        try {
            Variant n = v;
            if (v.IsString() || v.Type() == VarType::Bytes) {
                double d = 0;
                n = TryStrToFloat(v.ToString(), d) ? Variant(d) : Variant(0);
            }
            if (aType == VarType::Double)
                out = n.ToDouble();
            else if (aType == VarType::Int64 || aType == VarType::Integer || aType == VarType::SmallInt)
                out = n.ToInt64();
            else if (aType == VarType::Currency)
                out = static_cast<long double>(n.ToCurrency().Raw()) / Currency::Scale;
            else
                out = n.ToDouble();
            return true;
        } catch (const Exception&) {
            return false;
        }
    };
    long double a = 0, b = 0;
    if (!convert(V1, a) || !convert(V2, b))
        return 1;
    if (aType == VarType::Double)
        return double(a) < double(b) ? -1 : (double(a) > double(b) ? 1 : 0);
    if (aType == VarType::Int64)
        return qint64(a) < qint64(b) ? -1 : (qint64(a) > qint64(b) ? 1 : 0);
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool IsInsensitiveField(const QString& TableName, const QString& FieldName)
{
    const auto& map = ExactFields();
    const auto it = map.constFind(UpperCase(TableName));
    if (it == map.constEnd())
        return false;
    return !it->contains(UpperCase(Trim(FieldName)));
}
