-- ============================================================================
-- File operations on the server: the part of the system database that only a
-- server installation has.
-- ============================================================================
-- The clients of a server installation check, make, copy and delete the
-- files and folders of the data sets through these procedures, which the
-- server runs with its own rights. They live in the UDR module "shosei_udr"
-- (libshosei_udr.so in the server's plugins/udr folder) and act only inside
-- the data roots named in "shosei_udr.conf" beside the module; a path outside
-- them, one with "..", or one through a symbolic link answers WBOOL = 0 and
-- touches nothing.
--   FILEOPERATION modes: FEXIST, FCOPY (FILEPATH1 to FILEPATH2), FDEL.
--   DIRECTORYTEST modes: DEXIST, MKDIR, RMDIR.
--   WBOOL is 1 when the operation was done or the tested thing is there.
--   LONGTOSHORTFILENAME answers the name as given (there are no short names).
-- Paths are declared in UTF8, the encoding of file names on the server.
--
-- The engine loads the module when a procedure is declared, so this script
-- runs on the system database (after system.sql) with an engine whose
-- plugins/udr folder holds the module: "rendo init --server" does that.
-- A local installation has no use for them and is built without them.

CREATE PROCEDURE FILEOPERATION (
  MODE VARCHAR(16) CHARACTER SET UTF8,
  FILEPATH1 VARCHAR(1024) CHARACTER SET UTF8,
  FILEPATH2 VARCHAR(1024) CHARACTER SET UTF8)
RETURNS (
  WBOOL INTEGER)
EXTERNAL NAME 'shosei_udr!fileoperation'
ENGINE UDR;

CREATE PROCEDURE DIRECTORYTEST (
  MODE VARCHAR(16) CHARACTER SET UTF8,
  FILEPATH1 VARCHAR(1024) CHARACTER SET UTF8)
RETURNS (
  WBOOL INTEGER)
EXTERNAL NAME 'shosei_udr!directorytest'
ENGINE UDR;

CREATE PROCEDURE LONGTOSHORTFILENAME (
  LONGNAME VARCHAR(1024) CHARACTER SET UTF8)
RETURNS (
  SHORTNAME VARCHAR(1024) CHARACTER SET UTF8)
EXTERNAL NAME 'shosei_udr!longtoshortfilename'
ENGINE UDR;

COMMIT;

GRANT EXECUTE ON PROCEDURE FILEOPERATION TO PUBLIC;
GRANT EXECUTE ON PROCEDURE DIRECTORYTEST TO PUBLIC;
GRANT EXECUTE ON PROCEDURE LONGTOSHORTFILENAME TO PUBLIC;

COMMIT;
