#pragma once
// The printing modes the whole printing subsystem understands, in their fixed order (ordinals 0 to 19).

enum TPrintingMode {
    pmScreen,
    pmPrinter,
    pmTxtFile,
    pmTxtPRT,
    pmTxtCF,
    pmOutLook,
    pmExcel,
    pmWK1,
    pmWeb,
    pmAccess,
    pmXBase,
    pmGrid,
    pmWord,
    pmXML,
    pmSelection,
    pmImpFiscal,
    pmMenu,
    pmPDF,
    pmPDFAPI,
    pmMail,
};
