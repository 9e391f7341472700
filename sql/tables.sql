-- The suite's tables that this program reads and writes, for the tests and the local demo.
--
-- Written as SQL Server DDL: on SQL Server it runs as it is; on the PostgreSQL test server it is loaded through the
-- program's own connection layer (ovln_sql_load), whose statement rewriter turns the types into PostgreSQL ones
-- (BIT -> smallint, DATETIME -> timestamp(3), VARCHAR(MAX) -> text, INT IDENTITY -> identity column).
-- Batches are separated by GO lines. Keys the program numbers itself (GetNewId, p_ProviderId_Serializable) are plain
-- INT columns; tables whose rows the server numbers use INT IDENTITY.
--
-- Each area of the program adds the tables it touches, with the columns the program names.

-- Version of the company database: the start-up check opens it.
CREATE TABLE VERSION (
    ID_VERSION INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
    VERSION VARCHAR(20) NOT NULL,
    FECHA DATETIME NULL
)
GO

-- Customers.
CREATE TABLE GVA14 (
    ID_GVA14 INT NOT NULL PRIMARY KEY,
    COD_CLIENT CHAR(6) NOT NULL,
    RAZON_SOCI VARCHAR(60) NOT NULL DEFAULT '',
    CUIT VARCHAR(20) NOT NULL DEFAULT '',
    E_MAIL VARCHAR(255) NULL,
    AUT_DE BIT NOT NULL DEFAULT 0,
    RECIBE_DE BIT NOT NULL DEFAULT 0
)
GO
CREATE UNIQUE INDEX GVA14_COD_CLIENT ON GVA14 (COD_CLIENT)
GO

-- Sales documents: header.
CREATE TABLE GVA12 (
    ID_GVA12 INT NOT NULL PRIMARY KEY,
    T_COMP CHAR(3) NOT NULL,
    N_COMP CHAR(14) NOT NULL,
    COD_CLIENT CHAR(6) NOT NULL DEFAULT '',
    FECHA_EMIS DATETIME NULL,
    T_DOC_DTE CHAR(3) NULL,
    IMPORTE DECIMAL(15,2) NOT NULL DEFAULT 0,
    IMPORTE_EX DECIMAL(15,2) NOT NULL DEFAULT 0,
    IMPORTE_GR DECIMAL(15,2) NOT NULL DEFAULT 0,
    IMPORTE_IV DECIMAL(15,2) NOT NULL DEFAULT 0
)
GO
CREATE UNIQUE INDEX GVA12_COMP ON GVA12 (T_COMP, N_COMP)
GO

-- Sales documents: electronic-document data and state at the tax authority.
CREATE TABLE GVA12DE (
    ID_GVA12DE INT NOT NULL PRIMARY KEY,
    T_COMP CHAR(3) NOT NULL,
    N_COMP CHAR(14) NOT NULL,
    ESTADO_DE CHAR(1) NOT NULL DEFAULT 'P',
    ESTADO_CLI CHAR(1) NOT NULL DEFAULT '',
    N_ENV_SII VARCHAR(20) NULL,
    FE_ENV_SII DATETIME NULL,
    FE_RES_SII DATETIME NULL,
    XML_RES_SI VARCHAR(MAX) NULL,
    MO_RECHAZO VARCHAR(MAX) NULL,
    XML_TIMBRE VARCHAR(MAX) NULL,
    XML_COMP VARCHAR(MAX) NULL,
    IMG_TYP VARCHAR(MAX) NULL,
    COMPRIMIDO BIT NOT NULL DEFAULT 0
)
GO
CREATE UNIQUE INDEX GVA12DE_COMP ON GVA12DE (T_COMP, N_COMP)
GO
