-- T-SQL compatibility schema for the PostgreSQL back end (tests and the local demo).
--
-- The program writes T-SQL for SQL Server. What a function, an operator, a collation or a domain can serve is
-- defined here; the statement rewriter of platform/db (TsqlRewriter) does what needs the statement text itself
-- (SET DATEFORMAT, TOP, [names], table hints, #temp tables, DELETE without FROM, variables and EXECUTE, CONVERT
-- styles). Loaded once into the template database by scripts/pg-server; every object is created idempotently.

SET client_min_messages = warning;

-- Scalar user functions live in a "dbo" schema, as the program qualifies them (dbo.fn_...).
CREATE SCHEMA IF NOT EXISTS dbo;

-- ISNULL(a, b): the first argument unless it is NULL. "anycompatible" lets ISNULL(decimal_column, 0) and
-- ISNULL(char_column, '') resolve as SQL Server resolves them.
CREATE OR REPLACE FUNCTION isnull(anycompatible, anycompatible) RETURNS anycompatible
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, $2) $$;

-- GETDATE(): the current local date and time (of the statement, as on SQL Server). A test pins the server's clock
-- for its own session with SELECT set_config('ovln.fecha_servidor', 'yyyy-mm-dd hh:mi:ss', false); unset or empty,
-- the clock is the real one.
CREATE OR REPLACE FUNCTION getdate() RETURNS timestamp
    LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT coalesce(nullif(current_setting('ovln.fecha_servidor', true), '')::timestamp(3),
                    statement_timestamp()::timestamp(3)) $$;

-- LEN(x): characters without the trailing blanks.
CREATE OR REPLACE FUNCTION len(text) RETURNS integer
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT length(rtrim($1, ' ')) $$;

-- ROUND(x, n) of a floating-point value (PostgreSQL rounds only exact numbers to n places): half away from zero,
-- as SQL Server rounds.
CREATE OR REPLACE FUNCTION round(double precision, integer) RETURNS double precision
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT round($1::numeric, $2)::double precision $$;

-- YEAR/MONTH/DAY(d).
CREATE OR REPLACE FUNCTION year(timestamp) RETURNS integer
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT extract(year FROM $1)::integer $$;
CREATE OR REPLACE FUNCTION month(timestamp) RETURNS integer
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT extract(month FROM $1)::integer $$;
CREATE OR REPLACE FUNCTION day(timestamp) RETURNS integer
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT extract(day FROM $1)::integer $$;

-- DATEADD(part, n, d): the rewriter turns the date part into text ('day', 'month', ...).
CREATE OR REPLACE FUNCTION dateadd(text, integer, timestamp) RETURNS timestamp
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE lower($1)
        WHEN 'millisecond' THEN $3 + make_interval(secs => $2 / 1000.0)
        WHEN 'quarter' THEN $3 + make_interval(months => 3 * $2)
        WHEN 'week' THEN $3 + make_interval(weeks => $2)
        WHEN 'dow' THEN $3 + make_interval(days => $2)
        WHEN 'doy' THEN $3 + make_interval(days => $2)
        ELSE $3 + ($2 || ' ' || lower($1))::interval
    END $$;

-- DATEDIFF(part, a, b): boundaries crossed between a and b, as SQL Server counts them.
CREATE OR REPLACE FUNCTION datediff(text, timestamp, timestamp) RETURNS integer
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE lower($1)
        WHEN 'year' THEN (extract(year FROM $3) - extract(year FROM $2))::integer
        WHEN 'month' THEN ((extract(year FROM $3) - extract(year FROM $2)) * 12
                           + extract(month FROM $3) - extract(month FROM $2))::integer
        WHEN 'day' THEN ($3::date - $2::date)
        WHEN 'hour' THEN (extract(epoch FROM date_trunc('hour', $3) - date_trunc('hour', $2)) / 3600)::integer
        WHEN 'minute' THEN (extract(epoch FROM date_trunc('minute', $3) - date_trunc('minute', $2)) / 60)::integer
        WHEN 'second' THEN extract(epoch FROM date_trunc('second', $3) - date_trunc('second', $2))::integer
        ELSE NULL
    END $$;

-- DATEPART(part, d).
CREATE OR REPLACE FUNCTION datepart(text, timestamp) RETURNS integer
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE lower($1) WHEN 'dow' THEN extract(dow FROM $2)::integer + 1
                          ELSE date_part(lower($1), $2)::integer END $$;

-- Text concatenation with "+". A CHAR(n) value keeps its trailing blanks (as on SQL Server), and NULL on either side
-- gives NULL (CONCAT_NULL_YIELDS_NULL).
CREATE OR REPLACE FUNCTION compat_concat(text, text) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 || $2 $$;
CREATE OR REPLACE FUNCTION compat_concat(bpchar, bpchar) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT concat($1, $2) $$;
CREATE OR REPLACE FUNCTION compat_concat(bpchar, text) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT concat($1, $2) $$;
CREATE OR REPLACE FUNCTION compat_concat(text, bpchar) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT concat($1, $2) $$;

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '+' AND oprleft = 'text'::regtype
                   AND oprright = 'text'::regtype) THEN
        CREATE OPERATOR + (LEFTARG = text, RIGHTARG = text, FUNCTION = compat_concat);
        CREATE OPERATOR + (LEFTARG = bpchar, RIGHTARG = bpchar, FUNCTION = compat_concat);
        CREATE OPERATOR + (LEFTARG = bpchar, RIGHTARG = text, FUNCTION = compat_concat);
        CREATE OPERATOR + (LEFTARG = text, RIGHTARG = bpchar, FUNCTION = compat_concat);
    END IF;
END $$;

-- A date and time plus or minus whole days: GETDATE() + 1, FECHA - 30.
CREATE OR REPLACE FUNCTION compat_add_days(timestamp, integer) RETURNS timestamp
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 + make_interval(days => $2) $$;
CREATE OR REPLACE FUNCTION compat_add_days(timestamp, numeric) RETURNS timestamp
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 + $2 * interval '1 day' $$;
CREATE OR REPLACE FUNCTION compat_sub_days(timestamp, integer) RETURNS timestamp
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 - make_interval(days => $2) $$;
CREATE OR REPLACE FUNCTION compat_sub_days(timestamp, numeric) RETURNS timestamp
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 - $2 * interval '1 day' $$;

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '+' AND oprleft = 'timestamp'::regtype
                   AND oprright = 'integer'::regtype) THEN
        CREATE OPERATOR + (LEFTARG = timestamp, RIGHTARG = integer, FUNCTION = compat_add_days);
        CREATE OPERATOR + (LEFTARG = timestamp, RIGHTARG = numeric, FUNCTION = compat_add_days);
        CREATE OPERATOR - (LEFTARG = timestamp, RIGHTARG = integer, FUNCTION = compat_sub_days);
        CREATE OPERATOR - (LEFTARG = timestamp, RIGHTARG = numeric, FUNCTION = compat_sub_days);
    END IF;
END $$;

-- A CHAR/VARCHAR column compared with an integer literal (T_DOC_DTE IN (39, 41), t_doc_dte <> 00): SQL Server
-- converts the text to a number; text that is not a number fails loudly, as there.
-- A blank text converts to 0, as SQL Server converts '' to an integer.
CREATE OR REPLACE FUNCTION compat_num(text) RETURNS numeric
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE WHEN trim($1) = '' THEN 0 ELSE trim($1)::numeric END $$;
CREATE OR REPLACE FUNCTION compat_eq(bpchar, integer) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT compat_num($1::text) = $2 $$;
CREATE OR REPLACE FUNCTION compat_ne(bpchar, integer) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT compat_num($1::text) <> $2 $$;
CREATE OR REPLACE FUNCTION compat_lt(bpchar, integer) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT compat_num($1::text) < $2 $$;
CREATE OR REPLACE FUNCTION compat_le(bpchar, integer) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT compat_num($1::text) <= $2 $$;
CREATE OR REPLACE FUNCTION compat_gt(bpchar, integer) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT compat_num($1::text) > $2 $$;
CREATE OR REPLACE FUNCTION compat_ge(bpchar, integer) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT compat_num($1::text) >= $2 $$;
CREATE OR REPLACE FUNCTION compat_eq(varchar, integer) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT compat_num($1::text) = $2 $$;
CREATE OR REPLACE FUNCTION compat_ne(varchar, integer) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT compat_num($1::text) <> $2 $$;

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '=' AND oprleft = 'bpchar'::regtype
                   AND oprright = 'integer'::regtype) THEN
        CREATE OPERATOR = (LEFTARG = bpchar, RIGHTARG = integer, FUNCTION = compat_eq, NEGATOR = <>);
        CREATE OPERATOR <> (LEFTARG = bpchar, RIGHTARG = integer, FUNCTION = compat_ne, NEGATOR = =);
        CREATE OPERATOR < (LEFTARG = bpchar, RIGHTARG = integer, FUNCTION = compat_lt);
        CREATE OPERATOR <= (LEFTARG = bpchar, RIGHTARG = integer, FUNCTION = compat_le);
        CREATE OPERATOR > (LEFTARG = bpchar, RIGHTARG = integer, FUNCTION = compat_gt);
        CREATE OPERATOR >= (LEFTARG = bpchar, RIGHTARG = integer, FUNCTION = compat_ge);
        CREATE OPERATOR = (LEFTARG = varchar, RIGHTARG = integer, FUNCTION = compat_eq, NEGATOR = <>);
        CREATE OPERATOR <> (LEFTARG = varchar, RIGHTARG = integer, FUNCTION = compat_ne, NEGATOR = =);
    END IF;
END $$;

-- varchar = 'text': with the varchar-integer operators above, PostgreSQL would read a text literal compared with a
-- varchar column as a number. Explicit varchar-varchar and varchar-char operators win that choice, and compare as
-- SQL Server does: trailing blanks do not count.
CREATE OR REPLACE FUNCTION compat_vv_eq(varchar, varchar) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT rtrim($1::text) = rtrim($2::text) $$;
CREATE OR REPLACE FUNCTION compat_vv_ne(varchar, varchar) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT rtrim($1::text) <> rtrim($2::text) $$;
CREATE OR REPLACE FUNCTION compat_vc_eq(varchar, bpchar) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT rtrim($1::text) = rtrim($2::text) $$;
CREATE OR REPLACE FUNCTION compat_vc_ne(varchar, bpchar) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT rtrim($1::text) <> rtrim($2::text) $$;
CREATE OR REPLACE FUNCTION compat_cv_eq(bpchar, varchar) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT rtrim($1::text) = rtrim($2::text) $$;
CREATE OR REPLACE FUNCTION compat_cv_ne(bpchar, varchar) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT rtrim($1::text) <> rtrim($2::text) $$;

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '=' AND oprleft = 'varchar'::regtype
                   AND oprright = 'varchar'::regtype) THEN
        CREATE OPERATOR = (LEFTARG = varchar, RIGHTARG = varchar, FUNCTION = compat_vv_eq, COMMUTATOR = =,
                           NEGATOR = <>, RESTRICT = eqsel, JOIN = eqjoinsel);
        CREATE OPERATOR <> (LEFTARG = varchar, RIGHTARG = varchar, FUNCTION = compat_vv_ne, COMMUTATOR = <>,
                            NEGATOR = =, RESTRICT = neqsel, JOIN = neqjoinsel);
        CREATE OPERATOR = (LEFTARG = varchar, RIGHTARG = bpchar, FUNCTION = compat_vc_eq, COMMUTATOR = =,
                           NEGATOR = <>, RESTRICT = eqsel, JOIN = eqjoinsel);
        CREATE OPERATOR <> (LEFTARG = varchar, RIGHTARG = bpchar, FUNCTION = compat_vc_ne, COMMUTATOR = <>,
                            NEGATOR = =, RESTRICT = neqsel, JOIN = neqjoinsel);
        CREATE OPERATOR = (LEFTARG = bpchar, RIGHTARG = varchar, FUNCTION = compat_cv_eq, COMMUTATOR = =,
                           NEGATOR = <>, RESTRICT = eqsel, JOIN = eqjoinsel);
        CREATE OPERATOR <> (LEFTARG = bpchar, RIGHTARG = varchar, FUNCTION = compat_cv_ne, COMMUTATOR = <>,
                            NEGATOR = =, RESTRICT = neqsel, JOIN = neqjoinsel);
    END IF;
END $$;

-- COLLATE Latin1_General_BIN: binary (code point) order. Unquoted collation names fold to lower case, so any
-- spelling of the name finds it.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'latin1_general_bin') THEN
        CREATE COLLATION latin1_general_bin (provider = libc, locale = 'C');
    END IF;
END $$;

-- The suite's user data type of whole numbers.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_type WHERE typname = 'entero_jw') THEN
        CREATE DOMAIN entero_jw AS integer;
    END IF;
END $$;

-- p_ProviderId_Serializable(table): the next identifier of a table. The counter row is taken with a row lock that
-- lasts until the caller's transaction ends, so two sessions never get the same value; the first call for a table
-- starts after the highest value already stored in its "ID_<table>" column, when the table has one.
CREATE TABLE IF NOT EXISTS compat_provider_ids (
    table_name varchar(128) PRIMARY KEY,
    last_id integer NOT NULL
);

CREATE OR REPLACE FUNCTION p_providerid_serializable(p_table text) RETURNS integer
    LANGUAGE plpgsql AS $$
DECLARE
    v_name text := upper(trim(p_table));
    v_max integer := 0;
    v_id integer;
BEGIN
    IF v_name IS NULL OR v_name = '' THEN
        RAISE EXCEPTION 'p_ProviderId_Serializable: falta el nombre de la tabla' USING ERRCODE = '22023';
    END IF;
    IF EXISTS (SELECT 1 FROM information_schema.columns
               WHERE table_schema = current_schema() AND table_name = lower(v_name)
                 AND column_name = 'id_' || lower(v_name)) THEN
        EXECUTE format('SELECT coalesce(max(%I), 0) FROM %I', 'id_' || lower(v_name), lower(v_name)) INTO v_max;
    END IF;
    INSERT INTO compat_provider_ids AS c (table_name, last_id) VALUES (v_name, v_max + 1)
        ON CONFLICT (table_name) DO UPDATE SET last_id = greatest(c.last_id + 1, excluded.last_id)
        RETURNING last_id INTO v_id;
    RETURN v_id;
END $$;

-- The table-use procedures of the companion connection: registered table use is not kept on this back end; each
-- call succeeds with 0, as the procedures answer on the server when they have nothing to refuse.
CREATE OR REPLACE FUNCTION sp_openshared(processid text, tablename text, tableid text, closefirst text)
    RETURNS integer LANGUAGE sql AS $$ SELECT 0 $$;
CREATE OR REPLACE FUNCTION sp_openexclusive(processid text, tablename text, tableid text, closefirst text)
    RETURNS integer LANGUAGE sql AS $$ SELECT 0 $$;
CREATE OR REPLACE FUNCTION sp_close(processid text, tablename text, tableid text)
    RETURNS integer LANGUAGE sql AS $$ SELECT 0 $$;

-- Fn_obtenerproximonumero(proximo): the next number of a sales book (GVA43.PROXIMO, 16 hexadecimal digits) back in
-- its 8 decimal digits: each pair of digits is one character code, combined by exclusive or with the character at
-- the same place of the installation's key. The key is the one the tests and the demo give the program (machine
-- setting "ClaveProximoNumero"); only its first 8 characters take part. A text that is not 16 hexadecimal digits or
-- does not decode to digits gives NULL.
CREATE OR REPLACE FUNCTION dbo.fn_obtenerproximonumero(p_proximo text) RETURNS varchar
    LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    v_clave constant text := 'Ovln#Talonario';
    v_texto text := upper(trim(p_proximo));
    v_resultado text := '';
    v_codigo integer;
BEGIN
    IF v_texto !~ '^[0-9A-F]{16}$' THEN
        RETURN NULL;
    END IF;
    FOR i IN 0..7 LOOP
        v_codigo := ('x' || substr(v_texto, 2 * i + 1, 2))::bit(8)::integer # ascii(substr(v_clave, i + 1, 1));
        IF v_codigo < 48 OR v_codigo > 57 THEN
            RETURN NULL;
        END IF;
        v_resultado := v_resultado || chr(v_codigo);
    END LOOP;
    RETURN v_resultado;
END $$;

-- COLLATE Modern_Spanish_CI_AI: comparison that ignores case and accents (the document book windows compare type
-- codes under it). An ICU collation at primary strength where the server has ICU; binary otherwise.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'modern_spanish_ci_ai') THEN
        BEGIN
            CREATE COLLATION modern_spanish_ci_ai (provider = icu, locale = 'es-u-ks-level1', deterministic = false);
        EXCEPTION WHEN others THEN
            CREATE COLLATION modern_spanish_ci_ai (provider = libc, locale = 'C');
        END;
    END IF;
END $$;
