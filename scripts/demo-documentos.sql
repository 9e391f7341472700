-- Demo documents of "Comercializadora Los Andes SpA": the sales documents, receipts and dispatch guides that the
-- document adapters turn into DTEs, with the master data they read. Loaded after demo-data.sql (the company and its
-- parameters), by scripts/demo-data for the local demo and by the tests into their own databases.
--
-- T-SQL, batches separated by GO lines. Dates are written yyyymmdd, which SQL Server reads the same whatever the
-- session's date format. Document numbers are letter + point of sale (0, the DTE type, the cash register) + number.
--
--   FAC A0330100000081  invoice 33: three articles (a line discount, a customer's own code, a replaced description),
--                       a free comment, a comment "CANCELA..." that is not sent, a global discount, freight, three
--                       instalments, transport data, references to the dispatch guide, the sales order and the
--                       customer's purchase order
--   FAC A0330100000082  invoice 33 to an occasional customer, paid in cash, with beverages bearing an additional tax
--   FAC A0330100000083  invoice 33 kept under a description of its own: one line per VAT rate
--   FAC A0340100000012  exempt invoice 34 kept without article detail, two instalments
--   N/C A0610100000045  credit note 61 for a returned hammer of invoice 81
--   N/D A0560100000007  debit note 56 that annuls that credit note
--   BOL B0390100000501  receipt 39: gloves and a sharpening service by the hour, seller and cash-register reference
--   BOL B0390100000502  receipt 39 of a show (service kind 4): two concert tickets with their event data
--   BOL B0390200000503  receipt 39 of the restaurant with a tip
--   BOL B0410100000031  exempt receipt 41: a book
--   BOL B0390100000504  receipt 39 annulled at the counter
--   BOL B0390100000505  receipt 39 in the second currency (exchange rate 950)
--   BOL B0390100000506  receipt 39 of the internal seller "**": electronic, so its folio is reported and booked
--   N/C A0610100000046  credit note 61 cancelling receipt 501, accepted by the authority; its lines are the
--                       receipt's net prices, so its VAT is 19 % of 8387 (1594) and its total 9981, as its DTE says
--   (the four above were sent and answered before: the send run leaves them alone)
--   REM R0520100000007  dispatch guide 52 from stock: the goods of invoice 81, with an exempt line
--   DEV R0520100000008  dispatch guide 52 returning goods to an occasional supplier: a supplier-side movement
--                       ('DS') of the purchase-side guide book 30, whose folios come from the purchase side's
--                       authorisations (CPA132)
--   REM R0520200000009  dispatch guide 52 of the restaurant: a catering order net of a returned dish, cigarettes
--                       left out, delivery and tip
--
-- And, for the tax books only (the send run never takes them): invoices written by hand (type 30) to an occasional
-- customer, with the beverage tax, annulled, of seller "**" and a service invoice of March for February; a credit
-- note 60 that does not reduce a debit; an internal document outside the VAT book; an annulled electronic guide
-- that was never sent and a transfer guide between the company's own premises (kind 5).

-- --- Parameters the documents depend on -----------------------------------------------------------------------

-- The restaurant charges the tip on receipts and on invoices and dispatches.
UPDATE TRA16 SET S_BOL_PRO = 1, S_FAC_PRO = 1
GO

-- --- Master data ------------------------------------------------------------------------------------------------

INSERT INTO GVA15 (ID_GVA15, IDENT_COMP, DESCRIP, TIPO_COMP) VALUES
    (1, 'FAC', 'Factura', 'D'),
    (2, 'N/D', 'Nota de débito', 'D'),
    (3, 'N/C', 'Nota de crédito', 'C'),
    (4, 'BOL', 'Boleta', 'D')
GO

INSERT INTO GVA43 (ID_GVA43, TALONARIO, DESCRIP, COMPROB, T_DOC_DTE, SUCURSAL, NRO_DESDE, NRO_HASTA, PROXIMO,
    DOC_ELECTR, MET_CON_DE, FECHA_VTO) VALUES
    (1, 10, 'Factura electrónica', 'FAC', '33', '03301', '00000001', '00000100', '00000084', 1, 'L', '20251231'),
    (2, 11, 'Factura exenta electrónica', 'FAC', '34', '03401', '00000001', '00000100', '00000013', 1, 'L', '20251231'),
    (3, 12, 'Boleta electrónica', 'BOL', '39', '03901', '00000501', '00001000', '00000507', 1, 'L', NULL),
    (4, 13, 'Boleta exenta electrónica', 'BOL', '41', '04101', '00000001', '00001000', '00000032', 1, 'L', NULL),
    (5, 14, 'Nota de débito electrónica', 'N/D', '56', '05601', '00000001', '00000100', '00000008', 1, 'L', '20251231'),
    (6, 15, 'Nota de crédito electrónica', 'N/C', '61', '06101', '00000001', '00000050', '00000047', 1, 'L', '20251231'),
    (7, 16, 'Guía de despacho electrónica', 'REM', '52', '05201', '00000007', '00000020', '00000010', 1, 'L', '20251231')
GO

INSERT INTO MEDIDA (ID_MEDIDA, COD_MEDIDA, DESCRIPCION, SIGLA_SII) VALUES
    (1, 'UN', 'Unidad', 'UN'),
    (2, 'CJ', 'Caja', 'CJ'),
    (3, 'HR', 'Hora', 'Hor'),
    (4, 'KG', 'Kilogramo', 'KG'),
    (5, 'PZ', 'Porción', 'PORC')
GO

INSERT INTO GVA41 (ID_GVA41, COD_ALICUO, DESCRIP, PORCENTAJE, COD_SII) VALUES
    (1, 1, 'IVA 19%', 19, '14'),
    (2, 2, 'Exento', 0, ''),
    (3, 20, 'Sin impuesto adicional', 0, ''),
    (4, 21, 'Bebidas analcohólicas', 10, '27'),
    (5, 22, 'Bebidas analcohólicas con elevado azúcar', 18, '271')
GO

INSERT INTO STA11 (ID_STA11, COD_ARTICU, DESCRIPCIO, DESC_ADIC, SINONIMO, COD_BARRA, COD_IVA, COD_II,
    LLEVA_DOBLE_UNIDAD_MEDIDA, ID_MEDIDA_STOCK, ID_MEDIDA_STOCK_2, ID_MEDIDA_VENTAS, CIGARRILLO) VALUES
    (1, 'FER-001', 'Martillo carpintero 16 oz', '', 'MART16', '7801234500011', 1, 20, 0, 1, NULL, 1, 'N'),
    (2, 'FER-002', 'Tornillo zincado 6 x 1"', ' caja 100 u.', '', '7801234500028', 1, 20, 1, 1, 2, 2, 'N'),
    (3, 'FER-003', 'Cinta métrica 5 m', '', '', '7801234500035', 1, 20, 0, 1, NULL, 1, 'N'),
    (4, 'FER-004', 'Guantes de cuero', ' talla M', '', '', 1, 20, 0, 1, NULL, 1, 'N'),
    (5, 'SRV-001', 'Servicio de afilado e instalación', '', '', '', 1, 20, 0, 3, NULL, 3, 'N'),
    (6, 'LIB-001', 'Manual de gasfitería domiciliaria', '', '', '9789561234567', 2, 20, 0, 1, NULL, 1, 'N'),
    (7, 'LIB-002', 'Norma chilena NCh 432', '', '', '', 2, 20, 0, 1, NULL, 1, 'N'),
    (8, 'BEB-001', 'Bebida analcohólica 1,5 L', '', '', '7802820005455', 1, 21, 0, 1, NULL, 1, 'N'),
    (9, 'ENT-001', 'Entrada concierto', ' platea baja', '', '', 1, 20, 0, 1, NULL, 1, 'N'),
    (10, 'RES-001', 'Lomo a lo pobre', '', '', '', 1, 20, 0, 5, NULL, 5, 'N'),
    (11, 'RES-002', 'Pisco sour', '', '', '', 1, 20, 0, 1, NULL, 1, 'N'),
    (12, 'RES-003', 'Ensalada chilena', '', '', '', 1, 20, 0, 5, NULL, 5, 'N'),
    (13, 'CIG-001', 'Cigarrillos caja 20 u.', '', '', '', 1, 20, 0, 1, NULL, 1, 'S'),
    (14, 'SRV-002', 'Despacho a domicilio', '', '', '', 1, 20, 0, 1, NULL, 1, 'N')
GO

-- Customers; '000000' is the occasional customer, whose data each document carries (GVA38).
INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, CUIT, E_MAIL, AUT_DE, RECIBE_DE, N_IMPUESTO, DOMICILIO, DIR_COM,
    LOCALIDAD) VALUES
    (1, 'C00001', 'Ferretería Ñuñoa Limitada', '077123456-9', 'dte@ferrenunoa.example', 1, 1,
        'Venta al por menor de artículos de ferretería', 'Irarrázaval 3120', 'Irarrázaval 3120, local 4', 'Ñuñoa'),
    (2, 'C00002', 'Constructora Peñalolén & Cía. S.A.', '96789012-K', 'facturas@constpenalolen.example', 1, 1,
        'Construcción de edificios', 'Av. Grecia 8735', 'Av. Grecia 8735, oficina 201', 'Peñalolén'),
    (3, 'C00003', 'José Ignacio Muñoz Araya', '12876543-3', 'jimunoz@correo.example', 0, 0,
        'Particular', 'Los Álamos 455', 'Los Álamos 455', 'Maipú'),
    (4, '000000', 'Cliente ocasional', '', NULL, 0, 0, '', '', '', '')
GO

-- The customers' own names and codes of the articles.
INSERT INTO GVA11 (ID_GVA11, COD_ARTICU, COD_CLIENT, DESC_SINON, SINONIMO) VALUES
    (1, 'FER-001', 'C00001', 'Martillo galponero', 'MG-16'),
    (2, 'FER-003', 'C00002', '', 'CINTA-5')
GO

-- Suppliers.
INSERT INTO CPA01 (ID_CPA01, COD_PROVEE, NOM_PROVEE, N_IVA, DOMICILIO, LOCALIDAD, N_CUIT) VALUES
    (1, 'P00001', 'Distribuidora Ñielol S.A.', 'Venta al por mayor de ferretería', 'Los Carrera 1450', 'Temuco',
        '78901234-2')
GO

-- Sales and purchase orders the documents refer to.
INSERT INTO GVA21 (ID_GVA21, TALON_PED, NRO_PEDIDO, FECHA_PEDI, COD_CLIENT, NRO_OC_COMP, FECHA_O_COMP) VALUES
    (1, 1, ' 0000100000123', '20240305', 'C00001', 'OC-4471', '20240304')
GO

-- --- Sales documents --------------------------------------------------------------------------------------------

INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, TALONARIO, IMPORTE, IMPORTE_EX,
    IMPORTE_GR, IMPORTE_IV, UNIDADES, COTIZ, MON_CTE, COD_VENDED, PROPINA, IMPORTE_IN, IMPORTE_BO, IMPORTE_FL,
    T_DTO_COMP, PORC_BONIF, PORC_REC, ESTADO, TIPO_TRANSACCION_COMPRA, TIPO_TRANSACCION_VENTA, DESCRIPCION_FACTURA,
    MOTIVO_DTE, DTE_ANU, FOLIO_ANU, FECHA_INGRESO) VALUES
    (1, 'FAC', 'A0330100000081', 'C00001', '20240311', '33', 10, 79687, 0, 66964, 12723, 13, 1, 1, 'V012', 0, 0,
        3340, 3500, '', 5, 0, '', 0, 1, NULL, 0, NULL, NULL, '20240311'),
    (2, 'FAC', 'A0330100000082', '000000', '20240312', '33', 10, 60281, 0, 48660, 9245, 34, 1, 1, 'V007', 0, 0,
        0, 0, '', 0, 0, '***', 0, 1, NULL, 0, NULL, NULL, '20240312'),
    (3, 'FAC', 'A0330100000083', 'C00002', '20240313', '33', 10, 74756, 12900, 51980, 9876, 6, 1, 1, 'V012', 0, 0,
        0, 0, '', 0, 0, '', 0, 1, 'Materiales y servicio de instalación obra Los Dominicos', 0, NULL, NULL,
        '20240313'),
    (4, 'FAC', 'A0340100000012', 'C00002', '20240313', '34', 11, 81500, 81500, 0, 0, 7, 1, 1, 'V012', 0, 0, 0, 0,
        '', 0, 0, '', 0, 1, NULL, 0, NULL, NULL, '20240313'),
    (5, 'N/C', 'A0610100000045', 'C00001', '20240315', '61', 15, 9628, 0, 8091, 1537, 1, 1, 1, 'V012', 0, 0, 0, 0,
        '', 0, 0, '', 0, 1, NULL, 3, NULL, NULL, '20240315'),
    (6, 'N/D', 'A0560100000007', 'C00001', '20240318', '56', 14, 9628, 0, 8091, 1537, 1, 1, 1, 'V012', 0, 0, 0, 0,
        '', 0, 0, '', 0, 1, NULL, 1, '61', 'A0610100000045', '20240318'),
    (7, 'BOL', 'B0390100000501', 'C00003', '20240314', '39', 12, 9980, 0, 8387, 1593, 3, 1, 1, 'V003', 0, 0, 0, 0,
        '', 0, 0, '***', 0, 0, NULL, 0, NULL, NULL, '20240314'),
    (8, 'BOL', 'B0390100000502', '000000', '20240314', '39', 12, 48000, 0, 40336, 7664, 2, 1, 1, 'V003', 0, 0, 0,
        0, '', 0, 0, '***', 0, 0, NULL, 0, NULL, NULL, '20240314'),
    (9, 'BOL', 'B0390200000503', '000000', '20240315', '39', 12, 35780, 0, 30067, 5713, 4, 1, 1, 'M021', 3578, 0,
        0, 0, '', 0, 0, '***', 0, 0, NULL, 0, NULL, NULL, '20240315'),
    (10, 'BOL', 'B0410100000031', 'C00003', '20240315', '41', 13, 12900, 12900, 0, 0, 1, 1, 1, 'V003', 0, 0, 0, 0,
        '', 0, 0, '***', 0, 0, NULL, 0, NULL, NULL, '20240315')
GO

INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE, IND_SERVIC, SIN_DETALLE_ARTIC, REF_GLOBAL) VALUES
    (1, 'FAC', 'A0330100000081', 'P', 0, 0, NULL),
    (2, 'FAC', 'A0330100000082', 'P', 0, 0, NULL),
    (3, 'FAC', 'A0330100000083', 'P', 0, 0, NULL),
    (4, 'FAC', 'A0340100000012', 'P', 0, 1, NULL),
    (5, 'N/C', 'A0610100000045', 'P', 0, 0, 'Devolución de un martillo con falla'),
    (6, 'N/D', 'A0560100000007', 'P', 0, 0, 'Anula nota de crédito por devolución rechazada'),
    (7, 'BOL', 'B0390100000501', 'P', 3, 0, NULL),
    (8, 'BOL', 'B0390100000502', 'P', 4, 0, NULL),
    (9, 'BOL', 'B0390200000503', 'P', 3, 0, NULL),
    (10, 'BOL', 'B0410100000031', 'P', 3, 0, NULL)
GO

-- The documents above are electronic: the tax books take them only once the authority accepted them.
UPDATE GVA12 SET DOC_ELECTR = 1 WHERE ID_GVA12 BETWEEN 1 AND 10
GO

-- The occasional customers' data.
INSERT INTO GVA38 (ID_GVA38, T_COMP, N_COMP, RAZON_SOCI, N_IVA, DOMICILIO, LOCALIDAD, N_CUIT, E_MAIL) VALUES
    (1, 'FAC', 'A0330100000082', 'Comercial Ñandú Ltda.', 'Minimarket', 'Av. José Arrieta 7720', 'Peñalolén',
        '78901234-2', 'nandu@correo.example'),
    (2, 'BOL', 'B0390100000502', 'Consumidor final', '', '', '', '66666666-6', NULL),
    (3, 'BOL', 'B0390200000503', 'Consumidor final', '', '', '', '66666666-6', NULL)
GO

-- Article lines. Prices are net (PRECSINDTO before the line discount); receipts' prices gross up to round amounts.
INSERT INTO GVA53 (ID_GVA53, T_COMP, N_COMP, N_RENGL_V, COD_ARTICU, CANTIDAD, CANTIDAD_2, UNIDAD_MEDIDA_SELECCIONADA,
    PRECIO_NET, CAN_EQUI_V, IMP_NETO_P, PRECSINDTO, PORC_DTO, PORC_IVA, ITEM_ESPECTACULO) VALUES
    (1, 'FAC', 'A0330100000081', 1, 'FER-001', 4, 0, 'V', 8091, 1, 32364, 8990, 10, 19, ''),
    (2, 'FAC', 'A0330100000081', 2, 'FER-002', 3, 300, 'V', 4500, 100, 13500, 4500, 0, 19, ''),
    (3, 'FAC', 'A0330100000081', 3, 'FER-003', 6, 0, 'V', 3490, 1, 20940, 3490, 0, 19, ''),
    (4, 'FAC', 'A0330100000082', 1, 'BEB-001', 24, 0, 'V', 990, 1, 23760, 990, 0, 19, ''),
    (5, 'FAC', 'A0330100000082', 2, 'FER-004', 10, 0, 'V', 2490, 1, 24900, 2490, 0, 19, ''),
    (6, 'FAC', 'A0330100000083', 1, 'FER-003', 2, 0, 'V', 3490, 1, 6980, 3490, 0, 19, ''),
    (7, 'FAC', 'A0330100000083', 2, 'SRV-001', 3, 0, 'V', 15000, 1, 45000, 15000, 0, 19, ''),
    (8, 'FAC', 'A0330100000083', 3, 'LIB-001', 1, 0, 'V', 12900, 1, 12900, 12900, 0, 0, ''),
    (9, 'FAC', 'A0340100000012', 1, 'LIB-001', 5, 0, 'V', 12900, 1, 64500, 12900, 0, 0, ''),
    (10, 'FAC', 'A0340100000012', 2, 'LIB-002', 2, 0, 'V', 8500, 1, 17000, 8500, 0, 0, ''),
    (11, 'N/C', 'A0610100000045', 1, 'FER-001', 1, 0, 'V', 8091, 1, 8091, 8990, 10, 19, ''),
    (12, 'N/D', 'A0560100000007', 1, 'FER-001', 1, 0, 'V', 8091, 1, 8091, 8990, 10, 19, ''),
    (13, 'BOL', 'B0390100000501', 1, 'FER-004', 2, 0, 'V', 2092.437, 1, 4184.87, 2092.437, 0, 19, ''),
    (14, 'BOL', 'B0390100000501', 2, 'SRV-001', 1, 0, 'V', 4201.6807, 1, 4201.68, 4201.6807, 0, 19, ''),
    (15, 'BOL', 'B0390100000502', 1, 'ENT-001', 1, 0, 'V', 20168.0672, 1, 20168.07, 20168.0672, 0, 19, ''),
    (16, 'BOL', 'B0390100000502', 2, 'ENT-001', 1, 0, 'V', 20168.0672, 1, 20168.07, 20168.0672, 0, 19, ''),
    (17, 'BOL', 'B0390200000503', 1, 'RES-001', 2, 0, 'V', 10840.3361, 1, 21680.67, 10840.3361, 0, 19, ''),
    (18, 'BOL', 'B0390200000503', 2, 'RES-002', 2, 0, 'V', 4193.2773, 1, 8386.55, 4193.2773, 0, 19, ''),
    (19, 'BOL', 'B0410100000031', 1, 'LIB-001', 1, 0, 'V', 12900, 1, 12900, 12900, 0, 0, '')
GO

-- Texts of the lines: line 2 of invoice 81 replaces the article's description, line 4 is a free comment that
-- continues line 3, line 5 is the suite's note of a cancelled document, which is not sent.
INSERT INTO GVA45 (ID_GVA45, T_COMP, N_COMP, N_RENGLON, [DESC], DESC_ADIC) VALUES
    (1, 'FAC', 'A0330100000081', 2, 'Tornillo zincado 6 x 1"', ' (caja de 100 unidades)'),
    (2, 'FAC', 'A0330100000081', 4, 'Entrega en obra calle Los Aromos 1550', 'horario de 9 a 13 h'),
    (3, 'FAC', 'A0330100000081', 5, 'CANCELA FACTURA A0330100000075', '')
GO

INSERT INTO GVA46 (ID_GVA46, T_COMP, N_COMP, FECHA_VTO, IMPORTE_VT, ESTADO_VTO) VALUES
    (1, 'FAC', 'A0330100000081', '20240410', 26562, ''),
    (2, 'FAC', 'A0330100000081', '20240510', 26562, ''),
    (3, 'FAC', 'A0330100000081', '20240610', 26563, ''),
    (4, 'FAC', 'A0340100000012', '20240412', 40750, ''),
    (5, 'FAC', 'A0340100000012', '20240512', 40750, '')
GO

INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE, IMPORTE, NETO_GRAV) VALUES
    (1, 'FAC', 'A0330100000081', 1, 19, 12723, 66964),
    (2, 'FAC', 'A0330100000082', 1, 19, 9245, 48660),
    (3, 'FAC', 'A0330100000082', 21, 10, 2376, 23760),
    (4, 'FAC', 'A0330100000083', 1, 19, 9876, 51980),
    (5, 'FAC', 'A0330100000083', 2, 0, 0, 12900),
    (6, 'N/C', 'A0610100000045', 1, 19, 1537, 8091),
    (7, 'N/D', 'A0560100000007', 1, 19, 1537, 8091),
    (8, 'BOL', 'B0390100000501', 1, 19, 1593, 8387),
    (9, 'BOL', 'B0390100000502', 1, 19, 7664, 40336),
    (10, 'BOL', 'B0390200000503', 1, 19, 5713, 30067)
GO

INSERT INTO GVA12DE_INFORMACION_ADICIONAL (ID_GVA12DE_INFORMACION_ADICIONAL, T_COMP, N_COMP, CIUDAD_DESTINO,
    COMUNA_DESTINO, CONTACTO_EN_EMPRESA_RECEPTORA, DIRECCION_DESTINO, EMAIL_CONTACTO_EN_EMPRESA_RECEPTORA,
    NOMBRE_CHOFER, PATENTE_TRANSPORTE, RUT_CHOFER, RUT_SOLICITANTE, RUT_TRANSPORTISTA) VALUES
    (1, 'FAC', 'A0330100000081', 'Santiago', 'Ñuñoa', 'Camila Ortúzar', 'Los Aromos 1550',
        'compras@ferrenunoa.example', 'Pedro Gálvez Soto', 'KHJT45', '15432198-5', '', '76111222-8'),
    (2, 'REM', 'R0520100000007', 'Santiago', 'Ñuñoa', 'Camila Ortúzar', 'Los Aromos 1550',
        'compras@ferrenunoa.example', 'Pedro Gálvez Soto', 'KHJT45', '15432198-5', '', '76111222-8'),
    (3, 'REM', 'R0520200000009', 'Santiago', 'Peñalolén', 'Andrés Ñancupil', 'Av. Grecia 8735', '',
        '', '', '', '', '')
GO

-- The concert tickets of receipt 502.
INSERT INTO GVA12DE_TICKET_ESPECTACULO (ID_GVA12DE_TICKET_ESPECTACULO, T_COMP, N_COMP, N_RENGL_V, FOLIO_TICKET,
    FECHA_HORA_GENERACION, NOMBRE_EVENTO, TIPO_TICKET, CODIGO_EVENTO, FECHA_HORA_EVENTO, LUGAR_EVENTO,
    UBICACION_EVENTO, FILA_UBICACION, ASIENTO_UBICACION) VALUES
    (1, 'BOL', 'B0390100000502', 1, 10045, '20240314 18:05:00', 'Noche de cueca y tonada', 'PL', 'EV-2024-031',
        '20240420 21:00:00', 'Teatro Caupolicán, Santiago', 'Platea baja', 'F', '12'),
    (2, 'BOL', 'B0390100000502', 2, 10046, '20240314 18:05:00', 'Noche de cueca y tonada', 'PL', 'EV-2024-031',
        '20240420 21:00:00', 'Teatro Caupolicán, Santiago', 'Platea baja', 'F', '13')
GO

INSERT INTO GVA12DE_REFERENCIA_BOLETA (ID_GVA12DE_REFERENCIA_BOLETA, T_COMP, N_COMP, RAZON_REFERENCIA,
    CODIGO_REFERENCIA, CODIGO_VENDEDOR, CODIGO_CAJA) VALUES
    (1, 'BOL', 'B0390100000501', 'Venta en mesón', '', 'V003', 'CAJA-01')
GO

-- Invoice 81 bills the goods of guide R0520100000007 and comes from sales order 123, itself from the customer's
-- purchase order OC-4471; the credit note applies to invoice 81.
INSERT INTO GVA54 (ID_GVA54, T_COMP_V, N_COMP, TCOMP_IN_S, NCOMP_IN_S) VALUES
    (1, 'FAC', 'A0330100000081', 'RE', '00000310')
GO
INSERT INTO GVA105 (ID_GVA105, TCOMP_V, NCOMP_V, TALON_PED, NRO_PEDIDO, FECHA_PED) VALUES
    (1, 'FAC', 'A0330100000081', 1, ' 0000100000123', '20240305')
GO
INSERT INTO GVA12DE_REFERENCIA_ADICIONAL (ID_GVA12DE_REFERENCIA_ADICIONAL, T_COMP, N_COMP, TIPO_DOCUMENTO, FOLIO,
    FECHA) VALUES
    (1, 'FAC', 'A0330100000081', '801', 'OC-4471', '20240304'),
    (2, 'REM', 'R0520100000007', '801', 'OC-4471', '20240304')
GO
INSERT INTO GVA07 (ID_GVA07, T_COMP, N_COMP, T_COMP_CAN, N_COMP_CAN, IMPORTE) VALUES
    (1, 'FAC', 'A0330100000081', 'N/C', 'A0610100000045', 9628)
GO

-- --- Dispatch guides from stock ---------------------------------------------------------------------------------

INSERT INTO STA14 (ID_STA14, TCOMP_IN_S, NCOMP_IN_S, T_COMP, N_COMP, T_DOC_DTE, TALONARIO, FECHA_MOV, COD_PRO_CL,
    MOTIVO_REM, DCTO_CLIEN, IMPORTE_TO, IMP_IVA, IMPORTE_EXENTO, IMPORTE_GRAVADO) VALUES
    (1, 'RE', '00000310', 'REM', 'R0520100000007', '52', 16, '20240308', 'C00001', 'V', 0, 79704, 12693, 12900,
        66804),
    (2, 'DS', '00000044', 'DEV', 'R0520100000008', '52', 30, '20240319', '000000', 'D', 0, 0, 0, NULL, NULL)
GO
INSERT INTO STA14DE (ID_STA14DE, T_COMP, N_COMP, TCOMP_IN_S, NCOMP_IN_S, T_DESPACHO, TRASLADO, SET_PRUEBA,
    REF_GLOBAL, ESTADO_DE) VALUES
    (1, 'REM', 'R0520100000007', 'RE', '00000310', 2, 1, NULL, 'Despacho de factura en preparación', 'P'),
    (2, 'DEV', 'R0520100000008', 'DS', '00000044', 1, 7, NULL, NULL, 'P')
GO
UPDATE STA14 SET DOC_ELECTR = 1 WHERE ID_STA14 IN (1, 2)
GO
-- Guide 7 carries the goods of invoice 81 and one exempt book; FER-001 bears a 10 % discount.
INSERT INTO STA20 (ID_STA20, TCOMP_IN_S, NCOMP_IN_S, N_RENGL_S, COD_ARTICU, CANTIDAD, CANTIDAD_2,
    UNIDAD_MEDIDA_SELECCIONADA, DCTO_FACTU, PRECIO, PRECIO_REM, CAN_EQUI_V, RENGL_PADR) VALUES
    (1, 'RE', '00000310', 1, 'FER-001', 4, 0, 'V', 10, 8990, 8990, 1, 0),
    (2, 'RE', '00000310', 2, 'FER-002', 3, 300, 'V', 0, 4500, 4500, 100, 0),
    (3, 'RE', '00000310', 3, 'FER-003', 6, 0, 'V', 0, 3490, 3490, 1, 0),
    (4, 'RE', '00000310', 4, 'LIB-001', 1, 0, 'V', 0, 12900, 12900, 1, 0),
    (5, 'DS', '00000044', 1, 'FER-002', 10, 1000, 'V', 0, 4500, 4500, 100, 0)
GO
INSERT INTO GVA55 (ID_GVA55, T_COMP, N_COMP, NRO_PEDIDO, FECHA_PEDI) VALUES
    (1, 'REM', 'R0520100000007', ' 0000100000123', '20240305')
GO
-- The occasional supplier of the return.
INSERT INTO CPA20 (ID_CPA20, TCOMP_IN_C, NCOMP_IN_C, RAZON_SOCI, N_IVA, N_CUIT) VALUES
    (1, 'DS', '00000044', 'Maestranza Güemes Ltda.', 'Fabricación de productos metálicos', '76111222-8')
GO

-- --- The restaurant's dispatch ----------------------------------------------------------------------------------

-- Order 5001: ten dishes (two returned), ten pisco sours, five salads and two boxes of cigarettes, which do not go
-- on the guide; the dispatch adds the delivery.
INSERT INTO TRA84 (ID_TRA84, T_COMP, NRO_DESP, T_DOC_DTE, TALONARIO, FECHA, MOTIVO_REM, COD_CLIENT, ID_COMANDA,
    IMPORTE_NETO, IMPORTE_IVA, IMPORTE_TO, BONIF, PROPINA) VALUES
    (1, 'REM', 'R0520200000009', '52', 16, '20240313', 'V', 'C00002', 5001, 148361, 28189, 176550, 0, 4000)
GO
INSERT INTO TRA84DE (ID_TRA84DE, T_COMP, N_COMP, T_DESPACHO, TRASLADO, SET_PRUEBA, REF_GLOBAL, ESTADO_DE) VALUES
    (1, 'REM', 'R0520200000009', 2, 1, NULL, NULL, 'P')
GO
INSERT INTO TRA20 (ID_TRA20, ID_COMANDA, NRO_RENGLON, COD_ARTICU, CANTIDAD, PRECIO) VALUES
    (1, 5001, 1, 'RES-001', 10, 12900),
    (2, 5001, 2, 'RES-002', 10, 4990),
    (3, 5001, 3, 'CIG-001', 2, 4500),
    (4, 5001, 4, 'RES-003', 5, 3500)
GO
INSERT INTO TRA23 (ID_TRA23, ID_COMANDA, NRO_RENGLON, NRO_RENGLON_DEVUELTO, COD_ARTICU, CANTIDAD) VALUES
    (1, 5001, 5, 1, 'RES-001', 2)
GO
INSERT INTO TRA92 (ID_TRA92, NRO_DESP, NRO_RENGLON, COD_ARTICU, CANTIDAD, PRECIO) VALUES
    (1, 'R0520200000009', 6, 'SRV-002', 1, 5000)
GO

-- --- Documents of the tax books only ----------------------------------------------------------------------------

-- Invoices written by hand have a book of their own; the internal documents do not count for VAT.
INSERT INTO GVA43 (ID_GVA43, TALONARIO, DESCRIP, COMPROB, T_DOC_DTE, SUCURSAL, NRO_DESDE, NRO_HASTA, PROXIMO,
    DOC_ELECTR, MET_CON_DE, FECHA_VTO) VALUES
    (20, 20, 'Factura manual', 'FAC', '30', '03001', '00000301', '00000500', '00000306', 0, '', NULL),
    (21, 21, 'Nota de crédito manual', 'N/C', '60', '06001', '00000001', '00000100', '00000016', 0, '', NULL),
    (22, 22, 'Comprobante interno', 'INT', '30', '00001', '00000001', '00009999', '00000002', 0, '', NULL),
    (23, 23, 'Guía de despacho manual', 'REM', '50', '05001', '00000001', '00000500', '00000042', 0, '', NULL)
GO
INSERT INTO GVA15 (ID_GVA15, IDENT_COMP, DESCRIP, TIPO_COMP) VALUES
    (20, 'INT', 'Comprobante interno', 'D')
GO
UPDATE GVA15 SET IVA_VTAS = 'N' WHERE IDENT_COMP = 'INT'
GO

-- 301 to an occasional customer; 302 with beverages; 303 annulled; 304 a maintenance service of February, issued in
-- March; 305 of the seller "**", whose documents no book takes; the credit note 60 of invoice 302 does not reduce a
-- debit (REBAJA_DEB 0): the book counts its whole amount.
INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, TALONARIO, IMPORTE, IMPORTE_EX,
    IMPORTE_GR, IMPORTE_IV, UNIDADES, COTIZ, MON_CTE, COD_VENDED, PROPINA, IMPORTE_IN, IMPORTE_BO, IMPORTE_FL,
    T_DTO_COMP, PORC_BONIF, PORC_REC, ESTADO, TIPO_TRANSACCION_COMPRA, TIPO_TRANSACCION_VENTA, DESCRIPCION_FACTURA,
    MOTIVO_DTE, DTE_ANU, FOLIO_ANU, FECHA_INGRESO, SERV_DESDE, SERV_HASTA, DOC_ELECTR, REBAJA_DEB) VALUES
    (201, 'FAC', 'A0300100000301', '000000', '20240319', '30', 20, 23800, 0, 20000, 3800, 2, 1, 1, 'V007', 0, 0, 0,
        0, '', 0, 0, '', 0, 1, NULL, 0, NULL, NULL, '20240319', NULL, NULL, 0, 0),
    (202, 'FAC', 'A0300100000302', 'C00002', '20240320', '30', 20, 26000, 0, 20000, 3800, 20, 1, 1, 'V012', 0, 0,
        0, 0, '', 0, 0, '', 0, 1, NULL, 0, NULL, NULL, '20240320', NULL, NULL, 0, 0),
    (203, 'FAC', 'A0300100000303', 'C00001', '20240320', '30', 20, 11900, 0, 10000, 1900, 1, 1, 1, 'V012', 0, 0,
        0, 0, '', 0, 0, 'ANU', 0, 1, NULL, 0, NULL, NULL, '20240320', NULL, NULL, 0, 0),
    (204, 'FAC', 'A0300100000304', 'C00002', '20240305', '30', 20, 59500, 0, 50000, 9500, 1, 1, 1, 'V012', 0, 0,
        0, 0, '', 0, 0, '', 0, 1, NULL, 0, NULL, NULL, '20240305', '20240201', '20240229', 0, 0),
    (205, 'FAC', 'A0300100000305', 'C00001', '20240321', '30', 20, 5950, 0, 5000, 950, 1, 1, 1, '**', 0, 0, 0, 0,
        '', 0, 0, '', 0, 1, NULL, 0, NULL, NULL, '20240321', NULL, NULL, 0, 0),
    (206, 'N/C', 'A0600100000015', 'C00002', '20240322', '60', 21, 6500, 0, 5000, 950, 5, 1, 1, 'V012', 0, 0, 0,
        0, '', 0, 0, '', 0, 1, NULL, 0, NULL, NULL, '20240322', NULL, NULL, 0, 0),
    (207, 'INT', 'X0300000000001', 'C00001', '20240325', '30', 22, 11900, 0, 10000, 1900, 1, 1, 1, 'V012', 0, 0,
        0, 0, '', 0, 0, '', 0, 1, NULL, 0, NULL, NULL, '20240325', NULL, NULL, 0, 0)
GO
-- The service period is kept with the document's electronic data; a blank state is not one the send run knows.
INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE, IND_SERVIC, SIN_DETALLE_ARTIC, REF_GLOBAL) VALUES
    (204, 'FAC', 'A0300100000304', ' ', 1, 0, NULL)
GO
INSERT INTO GVA38 (ID_GVA38, T_COMP, N_COMP, RAZON_SOCI, N_IVA, DOMICILIO, LOCALIDAD, N_CUIT, E_MAIL) VALUES
    (201, 'FAC', 'A0300100000301', 'Distribuidora El Alerce Ltda.', 'Distribución de alimentos',
        'Camino a Melipilla 10450', 'Maipú', '76543210-3', NULL)
GO
INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE, IMPORTE, NETO_GRAV) VALUES
    (201, 'FAC', 'A0300100000301', 1, 19, 3800, 20000),
    (202, 'FAC', 'A0300100000302', 1, 19, 3800, 20000),
    (203, 'FAC', 'A0300100000302', 21, 10, 2200, 22000),
    (204, 'FAC', 'A0300100000303', 1, 19, 1900, 10000),
    (205, 'FAC', 'A0300100000304', 1, 19, 9500, 50000),
    (206, 'FAC', 'A0300100000305', 1, 19, 950, 5000),
    (207, 'N/C', 'A0600100000015', 1, 19, 950, 5000),
    (208, 'N/C', 'A0600100000015', 21, 10, 550, 5500),
    (209, 'INT', 'X0300000000001', 1, 19, 1900, 10000)
GO
INSERT INTO GVA07 (ID_GVA07, T_COMP, N_COMP, T_COMP_CAN, N_COMP_CAN, IMPORTE) VALUES
    (201, 'FAC', 'A0300100000302', 'N/C', 'A0600100000015', 6500)
GO

-- Guide 10 was annulled before it was sent; guide 41, written by hand, takes goods to the branch (kind 5).
INSERT INTO STA14 (ID_STA14, TCOMP_IN_S, NCOMP_IN_S, T_COMP, N_COMP, T_DOC_DTE, TALONARIO, FECHA_MOV, COD_PRO_CL,
    MOTIVO_REM, DCTO_CLIEN, IMPORTE_TO, IMP_IVA, IMPORTE_EXENTO, IMPORTE_GRAVADO, ESTADO_MOV, DOC_ELECTR) VALUES
    (201, 'RE', '00000311', 'REM', 'R0520100000010', '52', 16, '20240312', 'C00002', 'V', 0, 8990, 1708, 0, 8990,
        'A', 1),
    (202, 'RE', '00000312', 'REM', 'R0500100000041', '50', 23, '20240326', 'C00001', 'T', 0, 26970, 5124, 0,
        26970, '', 0)
GO
INSERT INTO STA14DE (ID_STA14DE, T_COMP, N_COMP, TCOMP_IN_S, NCOMP_IN_S, T_DESPACHO, TRASLADO, SET_PRUEBA,
    REF_GLOBAL, ESTADO_DE) VALUES
    (201, 'REM', 'R0520100000010', 'RE', '00000311', 2, 1, NULL, NULL, 'P'),
    (202, 'REM', 'R0500100000041', 'RE', '00000312', 1, 5, NULL, NULL, ' ')
GO
INSERT INTO STA20 (ID_STA20, TCOMP_IN_S, NCOMP_IN_S, N_RENGL_S, COD_ARTICU, CANTIDAD, CANTIDAD_2,
    UNIDAD_MEDIDA_SELECCIONADA, DCTO_FACTU, PRECIO, PRECIO_REM, CAN_EQUI_V, RENGL_PADR) VALUES
    (201, 'RE', '00000311', 1, 'FER-001', 1, 0, 'V', 0, 8990, 8990, 1, 0),
    (202, 'RE', '00000312', 1, 'FER-001', 3, 0, 'V', 0, 8990, 8990, 1, 0)
GO

-- --- The head office's consolidated books: copies of the branches' documents --------------------------------------

-- Branches 1 to 4 are those of SUCURSAL. Sales copies of March 2024: branches 1 and 2 both issued manual invoice
-- A0300100000015 (each with its own customer, amounts and taxes; branch 2's bears beverages); electronic invoices of
-- branches 1 and 3; receipts of branches 2 and 4 (occasional customer); an invoice of seller "**" that no book takes.
INSERT INTO CTA_CLIENTE (ID_CTA_CLIENTE, COD_CLIENTE, RAZON_SOCI, CUIT, NOMBRE) VALUES
    (4101, 'C00001', 'Ferretería Ñuñoa Limitada', '77123456-9', 'Ferretería Ñuñoa Limitada'),
    (4102, 'C00002', 'Constructora Peñalolén & Cía. S.A.', '96789012-K', 'Constructora Peñalolén & Cía. S.A.')
GO
INSERT INTO CTA02 (ID_CTA02, NRO_SUCURS, T_COMP, N_COMP, COD_CLIENT, CUIT_CLI, NOMBRE_CLI, FECHA_EMIS, T_DOC_DTE,
    IMPORTE, IMPORTE_EX, IMPORTE_GR, IMPORTE_IV, ESTADO, COD_VENDED, DOC_ELECTR) VALUES
    (4101, 1, 'FAC', 'A0300100000015', 'C00001', '', '', '20240304', '30', 59500, 0, 50000, 9500, '', '01', 0),
    (4102, 2, 'FAC', 'A0300100000015', 'C00002', '', '', '20240306', '30', 24800, 0, 20000, 3800, '', '02', 0),
    (4103, 1, 'FAC', 'A0330100000120', 'C00002', '', '', '20240311', '33', 119000, 0, 100000, 19000, '', '01', 1),
    (4104, 3, 'FAC', 'A0330300000121', 'C00001', '', '', '20240318', '33', 35700, 0, 30000, 5700, '', '03', 1),
    (4105, 2, 'BOL', 'B0390200000601', '000000', '66666666-6', 'Cliente ocasional', '20240312', '39', 11900, 0,
        10000, 1900, '', '02', 1),
    (4106, 4, 'BOL', 'B0390400000602', '000000', '66666666-6', 'Cliente ocasional', '20240320', '39', 5950, 0, 5000,
        950, '', '04', 1),
    (4107, 1, 'FAC', 'A0300100000016', 'C00001', '', '', '20240325', '30', 11900, 0, 10000, 1900, '', '**', 0)
GO
INSERT INTO CTA_COMP_ELEC_CONSOLIDADOS (ID_CTA_COMP_ELEC_CONSOLIDADOS, NRO_SUCURS, T_COMP, N_COMP, ESTADO_DE,
    IND_SERVIC) VALUES
    (4101, 1, 'FAC', 'A0330100000120', 'A', 0),
    (4102, 3, 'FAC', 'A0330300000121', 'A', 0),
    (4103, 2, 'BOL', 'B0390200000601', 'A', 3),
    (4104, 4, 'BOL', 'B0390400000602', 'A', 3)
GO
INSERT INTO CTA04 (ID_CTA04, NRO_SUCURS, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE, IMPORTE, COD_SII) VALUES
    (4101, 1, 'FAC', 'A0300100000015', 1, 19, 9500, 0),
    (4102, 2, 'FAC', 'A0300100000015', 1, 19, 3800, 0),
    (4103, 2, 'FAC', 'A0300100000015', 21, 10, 1000, 0),
    (4104, 1, 'FAC', 'A0330100000120', 1, 19, 19000, 0),
    (4105, 3, 'FAC', 'A0330300000121', 1, 19, 5700, 0),
    (4106, 2, 'BOL', 'B0390200000601', 1, 19, 1900, 0),
    (4107, 4, 'BOL', 'B0390400000602', 1, 19, 950, 0),
    (4108, 1, 'FAC', 'A0300100000016', 1, 19, 1900, 0)
GO
INSERT INTO CTA03 (ID_CTA03, NRO_SUCURS, T_COMP, N_COMP, N_RENGL_V, COD_ARTICU, CANTIDAD, PRECIO_NET, PORC_IVA) VALUES
    (4101, 2, 'BOL', 'B0390200000601', 1, 'FER-004', 2, 5000, 19),
    (4102, 4, 'BOL', 'B0390400000602', 1, 'FER-003', 1, 5000, 19)
GO

-- Purchase copies of March 2024: two suppliers' invoices in branches 1 to 3; branch 2's folio holds a hyphen, so the
-- purchase book's folio check stops it.
INSERT INTO CTA38 (ID_CTA38, COD_PROVEE, NOM_PROVEE, N_CUIT) VALUES
    (4101, 'P00001', 'Distribuidora Aconcagua Ltda.', '76222333-4'),
    (4102, 'P00002', 'Maderas del Sur SpA', '76444555-6')
GO
INSERT INTO CPA14 (ID_CPA14, COD_IVA, PORC_IVA, CODIMP_SII) VALUES
    (4101, 1, 19, '')
GO
INSERT INTO CTA05 (ID_CTA05, NRO_SUCURS, TCOMP_IN_C, NCOMP_IN_C, T_COMP, N_COMP, T_DOC_DTE, COD_PROVEE, FECHA_EMIS,
    FECHA_CONT, IMPORTE_TO, IMP_NETO, IMPOR_IVA1, PORC_IVA1, COD_IVA1, N_INT_MES, DOC_ELECTR) VALUES
    (4101, 1, 'FC', '00004101', 'FAC', 'A0000000000301', '33', 'P00001', '20240304', '20240305', 66400, 50000, 9500,
        19, 1, 1, 1),
    (4102, 2, 'FC', '00004102', 'FAC', 'A0000000-00302', '33', 'P00002', '20240307', '20240308', 23800, 20000, 3800,
        19, 1, 2, 1),
    (4103, 3, 'FC', '00004103', 'FAC', 'A0000000000303', '33', 'P00002', '20240314', '20240315', 11900, 10000, 1900,
        19, 1, 3, 1)
GO
INSERT INTO CTA06 (ID_CTA06, NRO_SUCURS, TCOMP_IN_C, NCOMP_IN_C, COD_IMPUES, COD_SII, IMPORTE) VALUES
    (4101, 1, 'FC', '00004101', 9, 27, 6900)
GO

-- --- Receipts already answered and the branches of the folio-consumption reports -----------------------------------

-- An annulled receipt, one in the second currency, one of the internal seller "**" and a credit note cancelling
-- receipt 501; all four were sent and accepted before this demo starts.
INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, TALONARIO, IMPORTE, IMPORTE_EX,
    IMPORTE_GR, IMPORTE_IV, UNIDADES, COTIZ, MON_CTE, COD_VENDED, T_DTO_COMP, ESTADO, TIPO_TRANSACCION_VENTA, MOTIVO_DTE,
    DTE_ANU, FOLIO_ANU, FECHA_INGRESO, DOC_ELECTR) VALUES
    (11, 'BOL', 'B0390100000504', 'C00003', '20240315', '39', 12, 5990, 0, 5034, 956, 1, 1, 1, 'V003', '', 'ANU', 0,
        0, NULL, NULL, '20240315', 1),
    (12, 'BOL', 'B0390100000505', 'C00003', '20240316', '39', 12, 10, 0, 8.4, 1.6, 1, 950, 0, 'V003', '', '***', 0,
        0, NULL, NULL, '20240316', 1),
    (13, 'BOL', 'B0390100000506', 'C00003', '20240316', '39', 12, 2490, 0, 2092, 398, 1, 1, 1, '**', '', '***', 0,
        0, NULL, NULL, '20240316', 1),
    (14, 'N/C', 'A0610100000046', 'C00003', '20240318', '61', 15, 9981, 0, 8387, 1594, 3, 1, 1, 'V003', '', '', 1,
        1, '39', 'B0390100000501', '20240318', 1)
GO
INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE, IND_SERVIC, SIN_DETALLE_ARTIC, REF_GLOBAL) VALUES
    (11, 'BOL', 'B0390100000504', 'A', 3, 0, NULL),
    (12, 'BOL', 'B0390100000505', 'A', 3, 0, NULL),
    (13, 'BOL', 'B0390100000506', 'A', 3, 0, NULL),
    (14, 'N/C', 'A0610100000046', 'A', 0, 0, 'Anula boleta 501')
GO
INSERT INTO GVA53 (ID_GVA53, T_COMP, N_COMP, N_RENGL_V, COD_ARTICU, CANTIDAD, CANTIDAD_2, UNIDAD_MEDIDA_SELECCIONADA,
    PRECIO_NET, CAN_EQUI_V, IMP_NETO_P, PRECSINDTO, PORC_DTO, PORC_IVA, ITEM_ESPECTACULO) VALUES
    (20, 'BOL', 'B0390100000504', 1, 'FER-003', 1, 0, 'V', 5033.6134, 1, 5033.61, 5033.6134, 0, 19, ''),
    (21, 'BOL', 'B0390100000505', 1, 'FER-004', 1, 0, 'V', 8.4034, 1, 8.4, 8.4034, 0, 19, ''),
    (22, 'BOL', 'B0390100000506', 1, 'FER-004', 1, 0, 'V', 2092.437, 1, 2092.44, 2092.437, 0, 19, ''),
    (23, 'N/C', 'A0610100000046', 1, 'FER-004', 2, 0, 'V', 2092.437, 1, 4184.87, 2092.437, 0, 19, ''),
    (24, 'N/C', 'A0610100000046', 2, 'SRV-001', 1, 0, 'V', 4201.6807, 1, 4201.68, 4201.6807, 0, 19, '')
GO
INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE, IMPORTE, NETO_GRAV) VALUES
    (11, 'BOL', 'B0390100000504', 1, 19, 956, 5034),
    (12, 'BOL', 'B0390100000505', 1, 19, 1.6, 8.4),
    (13, 'BOL', 'B0390100000506', 1, 19, 398, 2092),
    (14, 'N/C', 'A0610100000046', 1, 19, 1594, 8387)
GO
INSERT INTO GVA07 (ID_GVA07, T_COMP, N_COMP, T_COMP_CAN, N_COMP_CAN, IMPORTE) VALUES
    (2, 'BOL', 'B0390100000501', 'N/C', 'A0610100000046', 9980)
GO

-- The branches' taxpayers: the two branches of the company's own RUT, a third of another RUT, a fourth without RUT
-- (the head-office reports leave it out).
UPDATE SUCURSAL SET CUIT = '76354771-K', FECHA_INC_BOLETA = '20210104', RESOLUCION_SII_BOLETA = 0
    WHERE NRO_SUCURSAL IN (1, 2)
GO
INSERT INTO SUCURSAL (NRO_SUCURSAL, DESC_SUCURSAL, CUIT, FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA) VALUES
    (3, 'Sucursal Temuco', '77654321-7', '20230601', 0),
    (4, 'Bodega Quilicura', NULL, NULL, NULL)
GO

-- --- The head office's copies of the company's own electronic documents (branch 3) --------------------------------

-- The consolidated sales reconciliation (menu 3154) and the consolidated sales registry (menu 3162) read the head
-- office's tables: branch 3 carries a copy of every electronic invoice, credit and debit note of the company, with the
-- customer's RUT and name as the registry shows them, so the registry file the authority publishes for the month
-- reconciles against them. The head office's document kinds of those copies count for the sales registry.
INSERT INTO CTA_TIPO_COMPROBANTE_VENTAS (ID_CTA_TIPO_COMPROBANTE_VENTAS, NRO_SUCURS, IDENT_COMP, TIPO_COMP, IVA_VTAS)
    VALUES
    (4301, 3, 'FAC', 'F', 'S'),
    (4302, 3, 'N/C', 'C', 'S'),
    (4303, 3, 'N/D', 'D', 'S')
GO
INSERT INTO CTA02 (ID_CTA02, NRO_SUCURS, T_COMP, N_COMP, COD_CLIENT, CUIT_CLI, NOMBRE_CLI, FECHA_EMIS, T_DOC_DTE,
    IMPORTE, IMPORTE_EX, IMPORTE_GR, IMPORTE_IV, ESTADO, COD_VENDED, DOC_ELECTR, TIPO_TRANSACCION_VENTA)
    SELECT 4300 + GVA12.ID_GVA12, 3, GVA12.T_COMP, GVA12.N_COMP, GVA12.COD_CLIENT,
        CASE WHEN GVA12.COD_CLIENT = '000000' THEN GVA38.N_CUIT ELSE GVA14.CUIT END,
        CASE WHEN GVA12.COD_CLIENT = '000000' THEN GVA38.RAZON_SOCI ELSE GVA14.RAZON_SOCI END,
        GVA12.FECHA_EMIS, GVA12.T_DOC_DTE, GVA12.IMPORTE, GVA12.IMPORTE_EX, GVA12.IMPORTE_GR, GVA12.IMPORTE_IV,
        GVA12.ESTADO, GVA12.COD_VENDED, 1, GVA12.TIPO_TRANSACCION_VENTA
    FROM GVA12
    LEFT JOIN GVA14 ON GVA12.COD_CLIENT = GVA14.COD_CLIENT
    LEFT JOIN GVA38 ON GVA12.T_COMP = GVA38.T_COMP AND GVA12.N_COMP = GVA38.N_COMP
    WHERE GVA12.DOC_ELECTR = 1 AND GVA12.T_DOC_DTE IN ('33', '34', '56', '61')
GO
INSERT INTO CTA_COMP_ELEC_CONSOLIDADOS (ID_CTA_COMP_ELEC_CONSOLIDADOS, NRO_SUCURS, T_COMP, N_COMP, ESTADO_DE,
    IND_SERVIC)
    SELECT ID_CTA02, 3, T_COMP, N_COMP, 'A', 0 FROM CTA02 WHERE ID_CTA02 > 4300
GO
