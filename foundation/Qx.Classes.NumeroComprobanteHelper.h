#pragma once
// The layout of a full document number (N_COMP and its relatives): one fixed-width text of 14 characters made of
// a letter (position 1), a point of sale (positions 2-6) and a number (positions 7-14). In Chile the point of sale
// carries the two-digit DTE document-type code at positions 3-4 and the cash-register number at positions 5-6.
// Texts "con guión" put a "-" between the point of sale and the number (15 characters); the four-digit
// point-of-sale form is 13 characters (14 with the hyphen).
//
// TNroComprobanteHelper is the single place that knows this layout: it splits the text into its parts, builds the
// equivalent SQL SUBSTRING expressions, converts between the five- and four-digit point-of-sale forms, pads with
// zeros and offers the edit masks of the country variants. Static members only; never instantiated.

#include <QString>
#include <QtGlobal>

enum TVersionPais { vpArgentina, vpChile };

class TNroComprobanteHelper {
public:
    TNroComprobanteHelper() = delete;

    // ---- Lengths of the parts ----
    static constexpr int LongLetra() { return 1; }
    static constexpr int LongPtoVta() { return 5; }
    static constexpr int LongNroComp() { return 8; }
    static constexpr int LongPtoVtaNroComp() { return 13; }
    static constexpr int LongNroComp_Completo() { return 14; }
    static constexpr int LongPtoVta_Elect() { return 4; }
    static constexpr int LongNroComp_Compras_CL() { return 10; }
    static constexpr int LongPuestoCaja_CL() { return 2; }

    // ---- Parts of a text: an empty text is returned unchanged; a short text gives fewer characters ----
    static QString Letra(const QString& ANumeroCompCompleto);             // 1
    static QString LetraPtoVta(const QString& ANumeroCompCompleto);       // 1-6
    static QString PtoVta(const QString& ANumeroCompCompleto);            // 2-6
    static QString NroComp(const QString& ANumeroCompCompleto);           // 7-14
    static QString PtoVtaNroComp(const QString& ANumeroCompCompleto);     // 2-14
    static QString NroCompComprasCL(const QString& ANumeroCompCompleto);  // 5-14
    static QString PtoVta_SinLetra(const QString& APtoVtaNroComp);        // 1-5
    static QString NroComp_SinLetra(const QString& APtoVtaNroComp);       // 6-13
    // Positions 4-5 / 2-3 of a five-character point of sale; "" for any other length.
    static QString strPuestoCajaCL(const QString& APtoVta);
    static QString TDocDteCL(const QString& APtoVta);

    // ---- Other queries on parts ----
    // Empty text unchanged; otherwise the integer value of positions 2-4 written without leading zeros
    // ("A0330100000001" gives "33"). Throws EConvertError when those positions are not an integer.
    static QString TipoDoc_CL(const QString& ANumeroCompCompleto);
    // Integer value of strPuestoCajaCL for a five-character point of sale, otherwise -1. Throws EConvertError when
    // the cash-register part is not an integer.
    static int PuestoCajaCL(const QString& APtoVta);
    // Whether the point of sale starts with a digit "1" to "9" (false for an empty text or point of sale).
    static bool PtoVta_ComienzaCon1A9(const QString& ANroComp_Completo);
    static bool PtoVta_ComienzaCon1A9_NroCompSinLetra(const QString& ANroCompSinLetra);

    // ---- SQL expressions: "SUBSTRING(<AFieldName>, <start>, <length>)" ----
    static QString Letra_Substring_SQL(const QString& AFieldName);               // 1, 1
    static QString LetraPtoVta_Substring_SQL(const QString& AFieldName);         // 1, 6
    static QString PtoVta_Substring_SQL(const QString& AFieldName);              // 2, 5
    static QString PtoVtaNroComp_Substring_SQL(const QString& AFieldName);       // 2, 13
    static QString PtoVta_Elect_Substring_SQL(const QString& AFieldName);        // 3, 4
    static QString TDocDTE_Substring_SQL(const QString& AFieldName);             // 3, 2
    static QString NroComp_Substring_SQL(const QString& AFieldName);             // 7, 8
    static QString NroComp_Compras_CL_Substring_SQL(const QString& AFieldName);  // 5, 10

    // ---- Formatting and conversion ----
    // Empty unchanged; otherwise Letra + PtoVta + "-" + NroComp.
    static QString NroCompCompleto_ConGuion(const QString& ANumeroCompCompleto);
    // Every "-" removed.
    static QString NroCompCompleto_SinGuion(const QString& ANumeroCompletoConGuion);
    // Hyphens removed; the first character as it was, then positions 2-14 with every blank replaced by "0".
    static QString NroCompCompleto_FormateadoConCeros_SinGuion(const QString& ANumeroCompletoConPosiblesEspacios);
    // Trimmed and padded on the left with "0" to 8 / 5 characters (longer texts are kept whole).
    static QString NroComp_FormateadoConCeros(const QString& ANumeroComp);
    static QString PtoVta_FormateadoConCeros(const QString& APtoVta);
    // A five-digit point of sale loses its first digit; anything else is returned unchanged.
    static QString PtoVta_4_Digitos(const QString& APtoVta);
    // A full number with a five-digit point of sale in its four-digit form (13, 14 and 15-character forms).
    static QString NroComp_Completo_PtoVta_4_Digitos(const QString& ANroComp_Completo);
    // Letter + 12 digits becomes letter + "0" + 12 digits; anything else is returned unchanged.
    static QString ConvertirNroCompCompleto_PV4_a_PV5(const QString& ANroComp_Completo);
    // Hyphens removed, then the blanks of the point of sale and of the number completed with zeros
    // (letter + 5 + 8 characters). An empty text is returned unchanged.
    static QString NroCompCompleto_FormateadoCompletandoEspacios(const QString& ANumeroComprobante);
    // Chile: first character + positions 2-14 without blanks, padded on the left with "0" to 13 characters.
    // Argentina: the blank completion above (without removing hyphens). An empty text is returned unchanged.
    static QString NroCompCompleto_FormatoNroFacturaCompra(TVersionPais AVersionPais,
                                                           const QString& ANumeroCompCompleto);
    // Letter of the document-type code (201-203 "A", 206-208 "B", 211-213 "C") + point of sale (5 digits) +
    // number (8 digits). Any other code throws Exception.
    static QString NroComprobanteCompletoFrom(int ATipoCompAfip, int APtoVta, qint64 ANroComp);

    // ---- Edit masks (masked-edit notation of the control library) ----
    static QString MascaraLetra_Mayus() { return QStringLiteral("U"); }
    static QString MascaraPtoVta_Caracter() { return QStringLiteral("5X"); }
    static QString MascaraPtoVta_Mayus() { return QStringLiteral("5U"); }
    static QString MascaraPtoVta_Num() { return QStringLiteral("5#"); }
    static QString MascaraPtoVta_Num_Con_Cero() { return QStringLiteral("5N"); }
    static QString MascaraPtoVta_Num_Sin_Cero() { return QStringLiteral("5Z"); }
    static QString MascaraNroComp_SinPtoVta_Caracter() { return QStringLiteral("8X"); }
    static QString MascaraNroComp_SinPtoVta_Num() { return QStringLiteral("8#"); }
    static QString MascaraNroComp_SinPtoVta_Num_Con_Cero() { return QStringLiteral("8N"); }
    static QString MascaraNroComp_AR_Caracter() { return QStringLiteral("X5X-8X"); }
    static QString MascaraNroComp_AR_Caracter_Num() { return QStringLiteral("X5#-8#"); }
    static QString MascaraNroComp_AR_Caracter_Num_Con_Cero() { return QStringLiteral("X5N-8N"); }
    static QString MascaraNroComp_AR_Mayus_Caracter() { return QStringLiteral("U5X-8X"); }
    static QString MascaraNroComp_AR_Mayus_Num_Con_Cero() { return QStringLiteral("U5N-8N"); }
    static QString MascaraNroComp_AR_Mayus_Num_Con_Cero_Sin_Guion() { return QStringLiteral("U5N8N"); }
    static QString MascaraNroComp_AR_Num() { return QStringLiteral("5#-8#"); }
    static QString MascaraNroComp_AR_Num_Con_Cero() { return QStringLiteral("5N-8N"); }
    static QString MascaraNroComp_AR_Num_Sin_Guion() { return QStringLiteral("X13#"); }
    static QString MascaraNroComp_CL_Caracter() { return QStringLiteral("14X"); }
    static QString MascaraNroComp_CL_Mayus_Caracter() { return QStringLiteral("U13X"); }
    static QString MascaraNroComp_CL_Mayus_Num() { return QStringLiteral("U13#"); }
    static QString MascaraNroComp_CL_Num() { return QStringLiteral("14#"); }
    static QString MascaraNroComp_CL_Num_Sin_Letra() { return QStringLiteral("13#"); }
};
