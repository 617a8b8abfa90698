-- Gives a PostgreSQL database the few SQL Server built-ins that the program's
-- statements use, so that the same statement text runs on both servers. Load
-- it once into every PostgreSQL practice database (the test fixtures and the
-- demo do). Batches are separated by lines holding GO, as in the program's own
-- scripts.

-- datetime columns: SQL Server keeps milliseconds (to 1/300 s).
CREATE DOMAIN datetime AS timestamp(3) without time zone
GO
-- ISNULL(x, y): one function for every pair of types that has a common type,
-- so ISNULL(numeric column, 0) and ISNULL(text column, '0000') both work.
CREATE FUNCTION isnull(anycompatible, anycompatible) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE AS 'SELECT coalesce($1, $2)'
GO
CREATE FUNCTION getdate() RETURNS timestamp(3) without time zone
  LANGUAGE sql STABLE AS 'SELECT localtimestamp(3)'
GO
CREATE FUNCTION year(timestamp without time zone) RETURNS integer
  LANGUAGE sql IMMUTABLE AS 'SELECT extract(year FROM $1)::integer'
GO
CREATE FUNCTION month(timestamp without time zone) RETURNS integer
  LANGUAGE sql IMMUTABLE AS 'SELECT extract(month FROM $1)::integer'
GO
CREATE FUNCTION day(timestamp without time zone) RETURNS integer
  LANGUAGE sql IMMUTABLE AS 'SELECT extract(day FROM $1)::integer'
GO
-- COL_LENGTH(table, column): the column's size in bytes as SQL Server counts
-- it (int 4, bigint 8, datetime 8, varchar(n) n, decimal by precision, text
-- 16); NULL when the table or the column does not exist. Unquoted names, as
-- the program writes them, are folded to lower case.
CREATE FUNCTION col_length(table_name text, column_name text) RETURNS integer
  LANGUAGE sql STABLE AS $$
  SELECT CASE
           WHEN t.typname IN ('varchar', 'bpchar') AND a.atttypmod > 4 THEN a.atttypmod - 4
           WHEN t.typname IN ('varchar', 'bpchar') THEN -1
           WHEN t.typname = 'numeric' AND a.atttypmod > 4 THEN
             CASE WHEN ((a.atttypmod - 4) >> 16) <= 9 THEN 5
                  WHEN ((a.atttypmod - 4) >> 16) <= 19 THEN 9
                  WHEN ((a.atttypmod - 4) >> 16) <= 28 THEN 13
                  ELSE 17 END
           WHEN t.typname = 'text' THEN 16
           WHEN a.attlen > 0 THEN a.attlen::integer
           ELSE -1
         END
  FROM pg_attribute a
  JOIN pg_type t ON t.oid = coalesce(nullif(
         (SELECT d.typbasetype FROM pg_type d WHERE d.oid = a.atttypid), 0), a.atttypid)
  WHERE a.attrelid = to_regclass(lower(table_name))
    AND a.attname = lower(column_name) AND a.attnum > 0 AND NOT a.attisdropped
$$
GO
-- COLLATE DATABASE_DEFAULT: the database's collation on SQL Server, which in
-- the practice databases ignores letter case.
CREATE COLLATION database_default (provider = icu, locale = 'und-u-ks-level2', deterministic = false)
GO
