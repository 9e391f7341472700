-- Demo data: one Chilean company, "Comercializadora Los Andes SpA" (RUT 76354771-K), working against the tax
-- authority's certification environment. The local demo (scripts/demo-data) and the tests load this same file into
-- a database made from the test template, so both see the same company.
--
-- T-SQL, batches separated by GO lines, loaded through the program's connection layer (ovln_sql_load).
-- Add the demo's documents below the parameter rows, area by area.

-- Sales parameters: certification stage for documents and receipts (resolution 0 is the certification
-- resolution); the mail passwords are stored as hexadecimal text ("Andes2024", "Pop3Andes").
INSERT INTO GVA16 (CUIT, SIGLAS_CUI, CTR_CUIT, RAZON_SOCI, GIRO_ACTIV, COD_ACTIV1, TELEFONO_1, EMAIL, CALLE,
    DOMI_NUMER, DOMI_PISO, DOMI_DTO, LOCALIDAD, SUCURS_SII, SERV_PREST, ETAPA_DE, ETAPA_BOLETA, FEC_INS_DE, RES_SII,
    EMITE_BOLETA, FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA, ASIG_FOLIO_AUTOMATICO, FOLIO_MODO_CENTRALIZADO,
    SERV_SMTP, PTO_SMTP, USU_MAIL, CLAVE_MAIL, AUTEN_SMTP, SSL_SMTP, ORI_MAIL, ASUN_MAIL, CUER_MAIL,
    POP3_SERV, POP3_PUERT, POP3_USU, POP3_CLAVE, POP3_SSL, COD_CLI_AU, MODO_SHOP, PROV_OCASI, GRABALOGCF, CCONTROL,
    BO_NUM, BO_VERSION, VENCIMIENTOS_EN_DIA_HABIL, RG_3572_GENERA_INFORMACION_VENTAS, RG_3668_GENERA_INFORMACION)
VALUES ('76354771-K', 'RUT', 'S', 'Comercializadora Los Andes SpA',
    'Venta al por mayor de artículos de ferretería', '466301', '+56 2 2345 6789', 'contacto@losandes.example',
    'Avenida Providencia', '1234', '5', '56', 'Providencia', '81234567', 'N', 'C', 'C', '2021-03-15', 0,
    'S', '2021-01-04', 0, 'S', 'N',
    'smtp.losandes.example', 587, 'dte@losandes.example', '416E64657332303234', 1, 1, 'dte@losandes.example',
    'Documento tributario electrónico', 'Adjuntamos su documento tributario electrónico. Atentamente, Los Andes.',
    'pop.losandes.example', 995, 'intercambio@losandes.example', '506F7033416E646573', 1, 'S', 'N', '', 0, 0,
    0, '', 'N', 0, 'N')
GO

-- Purchases parameters and the contact for electronic documents.
INSERT INTO CPA10 (AUTORIZ_FP, AUTORIZ_NC, AUTORIZ_ND, AUTORIZ_OP, AUTORIZ_PM, MINIMO_FP, MINIMO_NC, MINIMO_ND,
    COTIZACION, MONEDA_IMP, LEY_MON_CT, LEY_MON_EX, PAGO_CHE, ED_CFONDO, CFONDO_PM, CFUNICA_PM, USA_PM, USA_CLASIF,
    CLASIF_OP, SIEMP_CLA, CLAS_H_OP, VERIF_CTA, CIERRE_PAG, CONTROL_FECHA_DIA_OP, DIAS_CH_PM, CAL_RET_GA, CAL_RET_IV,
    CAL_RET_IB, CAL_RET_OT, PAGA_DIF, DIFE_COMP, CONTAC_DTE, TEL_DTE, EMAIL_DTE, ASIG_FOLIO_AUTOMATICO,
    FOLIO_MODO_CENTRALIZADO)
VALUES (1, 1, 0, 1, 0, 500000, 0, 0, 950.25, 'C', 'Pesos', 'Dólares', 1, 0, 1, 0, 0, 0, 0, 'N', '', 1,
    '2023-12-31', 'N', 30, 0, 0, 0, 0, 0, 'S', 'María José González', '+56 2 2345 6790',
    'compras@losandes.example', 'S', 'N')
GO

-- Purchase and own-issued document books: one payment-order checkbook (kind "P"); book 30 numbers the guides that
-- return goods to suppliers.
INSERT INTO CPA56 (ID_CPA56, TALONARIO, TIPO_COMP, DESCRIP, SUCURSAL, PROXIMO, EDITA_NRO) VALUES
    (1, 10, 'P', 'Órdenes de pago', '00001', '00000123', 1),
    (2, 20, 'F', 'Factura de compra electrónica', '00001', '00000045', 0),
    (3, 30, 'R', 'Guía de despacho electrónica', '00001', '00000310', 0)
GO

INSERT INTO STA16 (TIPO_INV) VALUES ('P')
GO

INSERT INTO GVA40 (BAN_IMPORT, BAN_PESO, MASCARA, LONG_CBARR, ART_SINONI, DECI_PESO, D_IMP, M_PESO,
    MODALIDAD_SIN_PRECIO, APLI_ENTER, D_IMP_PESO, H_IMP_PESO, D_ARTICULO, H_ARTICULO, D_BANDERA, H_BANDERA)
VALUES ('21', '20', 'BBAAAAAIIIIID', 13, 'A', 3, 1, 1, 'N', 'S', 8, 12, 3, 7, 1, 2)
GO

INSERT INTO SBA31 (CLASIF_RENGLON, SIEMP_CLA, EDITA_CLASIF_CPA, FECHA_REV, FECHA_FUTURA, CIERRE_COM,
    ID_GVA81_CLAS_H_PAG, USA_CLASIF)
VALUES ('N', 'N', 'N', 'N', 'N', '2023-12-31', NULL, 'N')
GO

INSERT INTO ACT_CNA38 (CN_KOLVY) VALUES (1)
GO

-- Chilean pesos have no decimals: amounts and accounting amounts are whole; quantities, unit values and prices
-- carry two decimals, exchange rates two.
INSERT INTO JWANUM (CANTIDADES, IMPORTES, UNIDADES, CONTABLES, PRECIOS, COTIZACION) VALUES (2, 0, 2, 0, 2, 2)
GO

INSERT INTO SUCURSAL (NRO_SUCURSAL, DESC_SUCURSAL) VALUES (1, 'Casa matriz Providencia'), (2, 'Sucursal Maipú')
GO
INSERT INTO EMPRESA (ID_SUCURSAL) VALUES (1)
GO

INSERT INTO CTA_PARAMETRO_TRANSFERENCIA (RELACIONA_NUEVOS_REGISTROS) VALUES ('S')
GO
INSERT INTO CTA_PARAMETRO_TRANSFERENCIA_MAESTRO (MAESTRO, ADM_SUCURSAL) VALUES ('Artículos', 1), ('Clientes', 0)
GO

INSERT INTO MONEDA (COD_MONEDA, DESC_MONEDA, TIPO_MONEDA) VALUES
    ('CLP', 'Peso chileno', 'Corriente'),
    ('USD', 'Dólar estadounidense', 'Extranjera contable'),
    ('EUR', 'Euro', 'Extranjera')
GO
INSERT INTO PARAMETRO_GBL (ID_MONEDA_ALTERNATIVA_HABITUAL) VALUES (2)
GO

INSERT INTO TRA60 (COD_MONEDA, DESC_MONEDA, SIGLA_MON) VALUES ('1', 'Peso chileno', '$'), ('2', 'Dólar', 'US$')
GO

-- The restaurant module is not installed, but its parameter row exists, as in every company of the suite.
INSERT INTO TRA16 (CALLE, PARTIDO, PROVINCIA, MONEDA_CTE, MONEDA_EXT, DESTINO, ENVIO, ENVIO_AUT, IMG_ALTO,
    IMG_ANCHO, PRECIO_DEC, NRO, ORG_SALON, S_FAC_PRO, S_BOL_PRO, POSICION, PUBLICIDAD, INI_SEMANA, MARGEN, AGR_FMENU,
    CAJA_MODI, FILLER, UTILIZA_PROMOCIONES, COND_VENTA, COLOR_PUBL)
VALUES ('Avenida Providencia 1234', 'Providencia', 'Región Metropolitana', '1', '2', 'c', 'S', 'L', 120, 160, 2, 1,
    1, 0, 0, 'N', 'n', 'L', '0130', 'F', '15', 'SNS', 'N', 1, 16777215)
GO

INSERT INTO TYPS (NOMBRE_TYP, MEMO_TYP) VALUES
    ('FACTURA_DTE', '[ENCABEZADO] RAZON_SOCIAL=@RAZON_SOCI RUT=@CUIT GIRO=@GIRO_ACTIV')
GO

INSERT INTO ORDEN (DESCRIPCIO) VALUES ('Por código'), ('Por descripción'), ('Por fecha')
GO
