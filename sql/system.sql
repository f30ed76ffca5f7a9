-- ============================================================================
-- System database of an installation (file "qvaccdef.fdb")
--
-- Firebird 3, SQL dialect 3, default character set SJIS_0208.
-- The caller creates the database and then runs the statements of this file
-- in order. Plain statements end with a semicolon. Stored procedures stand
-- between two SET TERM lines, the first switches the terminator to a caret,
-- the second back to the semicolon, and each procedure ends with a caret.
-- Comments are whole lines starting with two dashes and contain no statement
-- terminator and no quote character.
--
-- The file is ASCII only. Japanese seed data (eras, job level names,
-- operators) is written by the tools after the schema exists. The permanent
-- slots of the standard data place are made with SP_DATALIST_INSERT.
--
-- Conventions: texts are VARCHAR in SJIS_0208, dates DATE with NULL for "no
-- date" (the zero date of the program), flags SMALLINT 0/1.
-- Operator codes: OPERATOR keeps the operator number within its group
-- (GROUPID, OPCODE). Every other table keeps the full operator code
-- GROUPID * 10000 + operator number. Settings shared by a whole group are
-- kept under the full code GROUPID * 10000 + 9999.
-- ============================================================================


-- ----------------------------------------------------------------------------
-- Operators and logon
-- ----------------------------------------------------------------------------

-- Job levels (operator kinds). Level 9 may use every data set.
CREATE TABLE LEVELNAME (
  LEVELNO          SMALLINT NOT NULL,
  NAME             VARCHAR(20) DEFAULT '' NOT NULL,
  CONSTRAINT PK_LEVELNAME PRIMARY KEY (LEVELNO)
);

-- Operators of a group. OPCODE is the number the operator logs on with
-- (10 and above for people). PASWORD is compared exactly at logon.
--   JIMUSHO       1 = office operator
--   MYNUMBER_ADM  1 = administrator of individual numbers
--   DATAPAS, OKINIIRI, KANSA  further operator flags (data password,
--                 favourites, auditor) carried in the operator list
CREATE TABLE OPERATOR (
  GROUPID          INTEGER DEFAULT 10000 NOT NULL,
  OPCODE           INTEGER NOT NULL,
  OPNAME           VARCHAR(40) DEFAULT '' NOT NULL,
  JOBLEVEL         SMALLINT DEFAULT 1 NOT NULL,
  PASWORD          VARCHAR(16) DEFAULT '' NOT NULL,
  DATAPAS          SMALLINT DEFAULT 0 NOT NULL,
  JIMUSHO          SMALLINT DEFAULT 0 NOT NULL,
  OKINIIRI         SMALLINT DEFAULT 0 NOT NULL,
  KANSA            SMALLINT DEFAULT 0 NOT NULL,
  MYNUMBER_ADM     SMALLINT DEFAULT 0 NOT NULL,
  CONSTRAINT PK_OPERATOR PRIMARY KEY (GROUPID, OPCODE)
);

-- Operators logged on at this moment, one row per operator (full code).
-- Written by LOGONUSERTEST, deleted when the program ends.
CREATE TABLE LOGONUSERLIST (
  OPCODE           INTEGER NOT NULL,
  GROUPID          INTEGER NOT NULL,
  LOGINCODE        INTEGER NOT NULL,
  PCNAME           VARCHAR(63) DEFAULT '' NOT NULL,
  APPVERSION       INTEGER DEFAULT 0 NOT NULL,
  LOGONTIME        TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  CONSTRAINT PK_LOGONUSERLIST PRIMARY KEY (OPCODE)
);

-- Events announced by the programs (SP_SETEVENT), newest last.
CREATE TABLE EVENTLOG (
  REC              INTEGER NOT NULL,
  EVENTNO          INTEGER NOT NULL,
  OPCODE           INTEGER DEFAULT 0 NOT NULL,
  TXT              VARCHAR(255) DEFAULT '' NOT NULL,
  EVENTTIME        TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  CONSTRAINT PK_EVENTLOG PRIMARY KEY (REC)
);

CREATE SEQUENCE GEN_EVENTLOG_REC;


-- ----------------------------------------------------------------------------
-- Operator settings
-- ----------------------------------------------------------------------------

-- Display settings of an operator (full code). The names are stored in upper
-- case. The default values are those of a new operator.
--   DataDir        folder of the data set opened last
--   SankakuPlus    negative amounts shown with a triangle
--   KingakuPlus    1 = the word for amount follows the names of profit totals
--   ZenkaiDrive    shared drive used last
--   KyoyuAuto      1 = shared data is acquired and stored automatically
--   KyoyuListAuto  1 = the shared-data list is rebuilt automatically
--   Reserve1..5    further options, Reserve4 holds display option bits
CREATE TABLE SYSDEF (
  OPCODE              INTEGER NOT NULL,
  DataDir             VARCHAR(255) DEFAULT '' NOT NULL,
  PrinterName         VARCHAR(128) DEFAULT '' NOT NULL,
  FormTop             INTEGER DEFAULT 0 NOT NULL,
  FormLeft            INTEGER DEFAULT 0 NOT NULL,
  FormWidth           INTEGER DEFAULT 0 NOT NULL,
  FormHeight          INTEGER DEFAULT 0 NOT NULL,
  LastMenu            VARCHAR(60) DEFAULT '' NOT NULL,
  FontName            VARCHAR(40) DEFAULT '' NOT NULL,
  FontSize            SMALLINT DEFAULT 0 NOT NULL,
  GridFontName        VARCHAR(40) DEFAULT '' NOT NULL,
  GridFontSize        SMALLINT DEFAULT 0 NOT NULL,
  SankakuPlus         SMALLINT DEFAULT 1 NOT NULL,
  KingakuPlus         SMALLINT DEFAULT 0 NOT NULL,
  ColHeaderColor      INTEGER DEFAULT 0 NOT NULL,
  ColHeaderGradColor1 INTEGER DEFAULT 0 NOT NULL,
  ColHeaderGradColor2 INTEGER DEFAULT 0 NOT NULL,
  ClientColor         INTEGER DEFAULT 0 NOT NULL,
  ClientColor1        INTEGER DEFAULT 0 NOT NULL,
  ClientColor2        INTEGER DEFAULT 0 NOT NULL,
  TotalColor          INTEGER DEFAULT 0 NOT NULL,
  ActiveColor         INTEGER DEFAULT 0 NOT NULL,
  NetColor1           INTEGER DEFAULT 14155735 NOT NULL,
  NetColor2           INTEGER DEFAULT 14155735 NOT NULL,
  PLineColor1         INTEGER DEFAULT 30976 NOT NULL,
  PLineColor2         INTEGER DEFAULT 30976 NOT NULL,
  DICSWITCH           SMALLINT DEFAULT 0 NOT NULL,
  DicTekAuto          SMALLINT DEFAULT 1 NOT NULL,
  DicTorAuto          SMALLINT DEFAULT 0 NOT NULL,
  ZenkaiDrive         VARCHAR(2) DEFAULT '' NOT NULL,
  KyoyuAuto           SMALLINT DEFAULT 0 NOT NULL,
  KyoyuListAuto       SMALLINT DEFAULT 0 NOT NULL,
  Reserve1            INTEGER DEFAULT 0 NOT NULL,
  Reserve2            INTEGER DEFAULT 0 NOT NULL,
  Reserve3            INTEGER DEFAULT 0 NOT NULL,
  Reserve4            INTEGER DEFAULT 0 NOT NULL,
  Reserve5            INTEGER DEFAULT 0 NOT NULL,
  ReserveStr1         VARCHAR(255) DEFAULT '' NOT NULL,
  ReserveStr2         VARCHAR(255) DEFAULT '' NOT NULL,
  ReserveStr3         VARCHAR(255) DEFAULT '' NOT NULL,
  CONSTRAINT PK_SYSDEF PRIMARY KEY (OPCODE)
);

-- Typed settings per operator (full code): setting name, type name, value text.
CREATE TABLE SYSREG (
  OPCODE           INTEGER NOT NULL,
  SCODE            VARCHAR(40) NOT NULL,
  STYPE            VARCHAR(10) DEFAULT '' NOT NULL,
  STEXT            VARCHAR(1000) DEFAULT '' NOT NULL,
  CONSTRAINT PK_SYSREG PRIMARY KEY (OPCODE, SCODE)
);

-- Installation-wide records of five integers and a text. Record 20:
-- RESERVE1 = 1 when operators are not restricted to their facilities.
CREATE TABLE SYSTEMINI (
  REC              INTEGER NOT NULL,
  RESERVE1         INTEGER DEFAULT 0 NOT NULL,
  RESERVE2         INTEGER DEFAULT 0 NOT NULL,
  RESERVE3         INTEGER DEFAULT 0 NOT NULL,
  RESERVE4         INTEGER DEFAULT 0 NOT NULL,
  RESERVE5         INTEGER DEFAULT 0 NOT NULL,
  SSTR             VARCHAR(255) DEFAULT '' NOT NULL,
  CONSTRAINT PK_SYSTEMINI PRIMARY KEY (REC)
);

-- Search conditions and sort order of a data list per operator (full code)
-- and list (LISTTYPE 0 data selection, 1 shared-data chooser).
CREATE TABLE KENSAKUJYOKEN (
  OPCODE           INTEGER NOT NULL,
  LISTTYPE         SMALLINT NOT NULL,
  JYOKENUSE        SMALLINT DEFAULT 0 NOT NULL,
  DATATYPE         SMALLINT DEFAULT 0 NOT NULL,
  CODETYPE         SMALLINT DEFAULT 0 NOT NULL,
  DATACODE         VARCHAR(8) DEFAULT '' NOT NULL,
  DATANAME         VARCHAR(40) DEFAULT '' NOT NULL,
  TANTO            INTEGER DEFAULT 0 NOT NULL,
  DATAVER          VARCHAR(20) DEFAULT '' NOT NULL,
  SEIHINNAME       VARCHAR(40) DEFAULT '' NOT NULL,
  SORTCOL          SMALLINT DEFAULT 0 NOT NULL,
  SORTTYPE         SMALLINT DEFAULT 0 NOT NULL,
  CONSTRAINT PK_KENSAKUJYOKEN PRIMARY KEY (OPCODE, LISTTYPE)
);

-- Japanese eras, first Western year in YEAROFFSET.
CREATE TABLE GENGO (
  STARTDATE        DATE NOT NULL,
  GNAME            VARCHAR(10) DEFAULT '' NOT NULL,
  GSIGN            VARCHAR(2) DEFAULT '' NOT NULL,
  YEAROFFSET       INTEGER NOT NULL,
  CONSTRAINT PK_GENGO PRIMARY KEY (STARTDATE)
);


-- ----------------------------------------------------------------------------
-- Data lists
-- ----------------------------------------------------------------------------
-- One row per data-set slot. A slot whose ENTTEXT is empty is free.
--   REC           slot number, 1..DataListCnt permanent, above that added
--   PASNAME       folder of the data set
--   NETDRIVE      1 = the folder is a shared folder and the program works on
--                 a local copy
--   DATALOCK      operator number holding the data lock, 0 none
--   KYOYULOCK     1 = shared data acquired to this computer
--   UPDATE_LOCK   1 = an old data set that may not be chosen before an update
--   GASSAN        0 normal, 1 consolidated, 2 consolidated head and branch,
--                 10 distributed child
--   DATA_STATUS   0 sound, 1 damaged
-- Folders are compared case-insensitively, hence the indexes on UPPER(PASNAME).

-- Data sets of the standard data place.
CREATE TABLE DATALIST (
  REC              INTEGER NOT NULL,
  GROUPID          INTEGER DEFAULT 10000 NOT NULL,
  DATACODE         VARCHAR(20) DEFAULT '' NOT NULL,
  ENTTEXT          VARCHAR(40) DEFAULT '' NOT NULL,
  SHOUGOU          VARCHAR(80) DEFAULT '' NOT NULL,
  NENDO            INTEGER DEFAULT 0 NOT NULL,
  KISHU            DATE,
  KIMATU           DATE,
  NETDRIVE         SMALLINT DEFAULT 0 NOT NULL,
  PASNAME          VARCHAR(255) DEFAULT '' NOT NULL,
  DATATYPE         SMALLINT DEFAULT 0 NOT NULL,
  CODETYPE         SMALLINT DEFAULT 0 NOT NULL,
  DATALOCK         INTEGER DEFAULT 0 NOT NULL,
  KYOYULOCK        SMALLINT DEFAULT 0 NOT NULL,
  TANTOU           INTEGER DEFAULT 0 NOT NULL,
  VER_MAJOR        INTEGER DEFAULT 0 NOT NULL,
  VER_MINOR1       INTEGER DEFAULT 0 NOT NULL,
  VER_MINOR2       INTEGER DEFAULT 0 NOT NULL,
  VER_TEXT         VARCHAR(40) DEFAULT '' NOT NULL,
  UPDATE_LOCK      SMALLINT DEFAULT 0 NOT NULL,
  GASSAN           SMALLINT DEFAULT 0 NOT NULL,
  DATA_STATUS      SMALLINT DEFAULT 0 NOT NULL,
  YOBI1            VARCHAR(255) DEFAULT '' NOT NULL,
  YOBI2            VARCHAR(255) DEFAULT '' NOT NULL,
  YOBI3            VARCHAR(255) DEFAULT '' NOT NULL,
  CONSTRAINT PK_DATALIST PRIMARY KEY (GROUPID, REC)
);
CREATE INDEX IX_DATALIST_PASNAME ON DATALIST COMPUTED BY (UPPER(PASNAME));

-- Data sets of an additional data place (DATAPLACEMAN.REC = DATAPLACEREC).
CREATE TABLE DATALIST_EX (
  DATAPLACEREC     INTEGER NOT NULL,
  REC              INTEGER NOT NULL,
  GROUPID          INTEGER DEFAULT 10000 NOT NULL,
  DATACODE         VARCHAR(20) DEFAULT '' NOT NULL,
  ENTTEXT          VARCHAR(40) DEFAULT '' NOT NULL,
  SHOUGOU          VARCHAR(80) DEFAULT '' NOT NULL,
  NENDO            INTEGER DEFAULT 0 NOT NULL,
  KISHU            DATE,
  KIMATU           DATE,
  NETDRIVE         SMALLINT DEFAULT 0 NOT NULL,
  PASNAME          VARCHAR(255) DEFAULT '' NOT NULL,
  DATATYPE         SMALLINT DEFAULT 0 NOT NULL,
  CODETYPE         SMALLINT DEFAULT 0 NOT NULL,
  DATALOCK         INTEGER DEFAULT 0 NOT NULL,
  KYOYULOCK        SMALLINT DEFAULT 0 NOT NULL,
  TANTOU           INTEGER DEFAULT 0 NOT NULL,
  VER_MAJOR        INTEGER DEFAULT 0 NOT NULL,
  VER_MINOR1       INTEGER DEFAULT 0 NOT NULL,
  VER_MINOR2       INTEGER DEFAULT 0 NOT NULL,
  VER_TEXT         VARCHAR(40) DEFAULT '' NOT NULL,
  UPDATE_LOCK      SMALLINT DEFAULT 0 NOT NULL,
  GASSAN           SMALLINT DEFAULT 0 NOT NULL,
  DATA_STATUS      SMALLINT DEFAULT 0 NOT NULL,
  YOBI1            VARCHAR(255) DEFAULT '' NOT NULL,
  YOBI2            VARCHAR(255) DEFAULT '' NOT NULL,
  YOBI3            VARCHAR(255) DEFAULT '' NOT NULL,
  CONSTRAINT PK_DATALIST_EX PRIMARY KEY (DATAPLACEREC, GROUPID, REC)
);
CREATE INDEX IX_DATALIST_EX_PASNAME ON DATALIST_EX COMPUTED BY (UPPER(PASNAME));

-- Distributed data sets (ROWNO 1..) of a consolidated parent row REC.
CREATE TABLE CHILD_DATALIST (
  REC              INTEGER NOT NULL,
  ROWNO            INTEGER NOT NULL,
  GROUPID          INTEGER DEFAULT 10000 NOT NULL,
  DATACODE         VARCHAR(20) DEFAULT '' NOT NULL,
  ENTTEXT          VARCHAR(40) DEFAULT '' NOT NULL,
  SHOUGOU          VARCHAR(80) DEFAULT '' NOT NULL,
  NENDO            INTEGER DEFAULT 0 NOT NULL,
  KISHU            DATE,
  KIMATU           DATE,
  NETDRIVE         SMALLINT DEFAULT 0 NOT NULL,
  PASNAME          VARCHAR(255) DEFAULT '' NOT NULL,
  DATATYPE         SMALLINT DEFAULT 0 NOT NULL,
  CODETYPE         SMALLINT DEFAULT 0 NOT NULL,
  DATALOCK         INTEGER DEFAULT 0 NOT NULL,
  KYOYULOCK        SMALLINT DEFAULT 0 NOT NULL,
  TANTOU           INTEGER DEFAULT 0 NOT NULL,
  VER_MAJOR        INTEGER DEFAULT 0 NOT NULL,
  VER_MINOR1       INTEGER DEFAULT 0 NOT NULL,
  VER_MINOR2       INTEGER DEFAULT 0 NOT NULL,
  VER_TEXT         VARCHAR(40) DEFAULT '' NOT NULL,
  UPDATE_LOCK      SMALLINT DEFAULT 0 NOT NULL,
  GASSAN           SMALLINT DEFAULT 10 NOT NULL,
  DATA_STATUS      SMALLINT DEFAULT 0 NOT NULL,
  YOBI1            VARCHAR(255) DEFAULT '' NOT NULL,
  YOBI2            VARCHAR(255) DEFAULT '' NOT NULL,
  YOBI3            VARCHAR(255) DEFAULT '' NOT NULL,
  CONSTRAINT PK_CHILD_DATALIST PRIMARY KEY (GROUPID, REC, ROWNO)
);
CREATE INDEX IX_CHILD_DATALIST_PASNAME ON CHILD_DATALIST COMPUTED BY (UPPER(PASNAME));

-- Mirror of the data sets found on a shared drive (DRIVELETTER), per group.
CREATE TABLE SERVERDATALIST (
  GROUPID          INTEGER DEFAULT 10000 NOT NULL,
  DRIVELETTER      VARCHAR(1) NOT NULL,
  REC              INTEGER NOT NULL,
  DATACODE         VARCHAR(20) DEFAULT '' NOT NULL,
  ENTTEXT          VARCHAR(40) DEFAULT '' NOT NULL,
  SHOUGOU          VARCHAR(80) DEFAULT '' NOT NULL,
  NENDO            INTEGER DEFAULT 0 NOT NULL,
  KISHU            DATE,
  KIMATU           DATE,
  NETDRIVE         SMALLINT DEFAULT 1 NOT NULL,
  PASNAME          VARCHAR(255) DEFAULT '' NOT NULL,
  DATATYPE         SMALLINT DEFAULT 0 NOT NULL,
  CODETYPE         SMALLINT DEFAULT 0 NOT NULL,
  DATALOCK         INTEGER DEFAULT 0 NOT NULL,
  TANTOU           INTEGER DEFAULT 0 NOT NULL,
  VER_MAJOR        INTEGER DEFAULT 0 NOT NULL,
  VER_MINOR1       INTEGER DEFAULT 0 NOT NULL,
  VER_MINOR2       INTEGER DEFAULT 0 NOT NULL,
  VER_TEXT         VARCHAR(40) DEFAULT '' NOT NULL,
  UPDATE_LOCK      SMALLINT DEFAULT 0 NOT NULL,
  GASSAN           SMALLINT DEFAULT 0 NOT NULL,
  DATA_STATUS      SMALLINT DEFAULT 0 NOT NULL,
  YOBI1            VARCHAR(255) DEFAULT '' NOT NULL,
  YOBI2            VARCHAR(255) DEFAULT '' NOT NULL,
  YOBI3            VARCHAR(255) DEFAULT '' NOT NULL,
  CONSTRAINT PK_SERVERDATALIST PRIMARY KEY (GROUPID, DRIVELETTER, REC)
);
CREATE INDEX IX_SERVERDATALIST_PASNAME ON SERVERDATALIST (PASNAME);

-- Children (sub-folders) of mirrored consolidated data sets.
CREATE TABLE CHILD_SERVERDATALIST (
  GROUPID          INTEGER DEFAULT 10000 NOT NULL,
  DRIVELETTER      VARCHAR(1) NOT NULL,
  REC              INTEGER NOT NULL,
  ROWNO            INTEGER NOT NULL,
  DATACODE         VARCHAR(20) DEFAULT '' NOT NULL,
  ENTTEXT          VARCHAR(40) DEFAULT '' NOT NULL,
  SHOUGOU          VARCHAR(80) DEFAULT '' NOT NULL,
  NENDO            INTEGER DEFAULT 0 NOT NULL,
  KISHU            DATE,
  KIMATU           DATE,
  NETDRIVE         SMALLINT DEFAULT 1 NOT NULL,
  PASNAME          VARCHAR(255) DEFAULT '' NOT NULL,
  DATATYPE         SMALLINT DEFAULT 0 NOT NULL,
  CODETYPE         SMALLINT DEFAULT 0 NOT NULL,
  DATALOCK         INTEGER DEFAULT 0 NOT NULL,
  TANTOU           INTEGER DEFAULT 0 NOT NULL,
  VER_MAJOR        INTEGER DEFAULT 0 NOT NULL,
  VER_MINOR1       INTEGER DEFAULT 0 NOT NULL,
  VER_MINOR2       INTEGER DEFAULT 0 NOT NULL,
  VER_TEXT         VARCHAR(40) DEFAULT '' NOT NULL,
  UPDATE_LOCK      SMALLINT DEFAULT 0 NOT NULL,
  GASSAN           SMALLINT DEFAULT 10 NOT NULL,
  DATA_STATUS      SMALLINT DEFAULT 0 NOT NULL,
  YOBI1            VARCHAR(255) DEFAULT '' NOT NULL,
  YOBI2            VARCHAR(255) DEFAULT '' NOT NULL,
  YOBI3            VARCHAR(255) DEFAULT '' NOT NULL,
  CONSTRAINT PK_CHILD_SERVERDATALIST PRIMARY KEY (GROUPID, DRIVELETTER, REC, ROWNO)
);

-- Data places of a server installation: REC 0..99, 0 the standard place
-- (the system folder, data sets in DATALIST), the others register their data
-- sets in DATALIST_EX. A place with an empty NAME is not in use.
CREATE TABLE DATAPLACEMAN (
  REC              SMALLINT NOT NULL,
  ORDERKBN         SMALLINT DEFAULT 0 NOT NULL,
  NAME             VARCHAR(40) DEFAULT '' NOT NULL,
  PATH             VARCHAR(255) DEFAULT '' NOT NULL,
  CONSTRAINT PK_DATAPLACEMAN PRIMARY KEY (REC),
  CONSTRAINT CK_DATAPLACEMAN_REC CHECK (REC BETWEEN 0 AND 99)
);

COMMIT;


-- ----------------------------------------------------------------------------
-- Procedures
-- ----------------------------------------------------------------------------

SET TERM ^ ;

-- Logon check of an operator on this installation.
-- Arguments: PCNAME computer name, GROUPID group, OPCODE operator number as
-- typed, APPVERSION number of the logging program, PASWORD password as typed.
-- One result row:
--   NUM        -1  unknown operator or wrong password
--              -3  the operator is logged on from another computer
--               0  logged on, a new logon row was written
--               1  logged on again from the same computer, the row left by an
--                  earlier session of this computer was taken over
--   LOGINCODE  the operator number
--   JOBLEVEL   the job level of the operator (0 when refused)
-- The logon row (LOGONUSERLIST, full code) stays until the program deletes it.
-- Two computers logging on as the same operator at the same moment cannot
-- both succeed: the loser meets the key or a lock of the winner and gets -3.
CREATE PROCEDURE LOGONUSERTEST (
  PCNAME VARCHAR(63),
  GROUPID INTEGER,
  OPCODE INTEGER,
  APPVERSION INTEGER,
  PASWORD VARCHAR(16))
RETURNS (
  NUM INTEGER,
  LOGINCODE INTEGER,
  JOBLEVEL INTEGER)
AS
  DECLARE V_FOUND SMALLINT;
  DECLARE V_PASWORD VARCHAR(16);
  DECLARE V_LEVEL SMALLINT;
  DECLARE V_FULLCODE INTEGER;
  DECLARE V_PCNAME VARCHAR(63);
BEGIN
  NUM = -1;
  LOGINCODE = OPCODE;
  JOBLEVEL = 0;

  V_FOUND = 0;
  SELECT 1, O.PASWORD, O.JOBLEVEL
    FROM OPERATOR O
   WHERE O.GROUPID = :GROUPID AND O.OPCODE = :OPCODE
    INTO :V_FOUND, :V_PASWORD, :V_LEVEL;

-- Texts compare equal when they differ only in trailing blanks, so the
-- lengths are compared as well: the password must match exactly.
  IF (V_FOUND = 0
      OR V_PASWORD IS DISTINCT FROM COALESCE(PASWORD, '')
      OR CHAR_LENGTH(V_PASWORD) <> CHAR_LENGTH(COALESCE(PASWORD, ''))) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END

  V_FULLCODE = GROUPID * 10000 + OPCODE;
  V_PCNAME = NULL;
  SELECT L.PCNAME FROM LOGONUSERLIST L
   WHERE L.OPCODE = :V_FULLCODE
    INTO :V_PCNAME;

  IF (V_PCNAME IS NULL) THEN
  BEGIN
    INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, LOGINCODE, PCNAME, APPVERSION, LOGONTIME)
    VALUES (:V_FULLCODE, :GROUPID, :OPCODE, COALESCE(:PCNAME, ''),
            COALESCE(:APPVERSION, 0), CURRENT_TIMESTAMP);
    NUM = 0;
  END
  ELSE IF (UPPER(V_PCNAME) = UPPER(COALESCE(PCNAME, ''))) THEN
  BEGIN
    UPDATE LOGONUSERLIST
       SET APPVERSION = COALESCE(:APPVERSION, 0), LOGONTIME = CURRENT_TIMESTAMP
     WHERE OPCODE = :V_FULLCODE;
    NUM = 1;
  END
  ELSE
    NUM = -3;

  JOBLEVEL = IIF(NUM >= 0, V_LEVEL, 0);
  SUSPEND;

  WHEN GDSCODE unique_key_violation, GDSCODE lock_conflict,
       GDSCODE update_conflict, GDSCODE deadlock DO
  BEGIN
    NUM = -3;
    JOBLEVEL = 0;
    SUSPEND;
  END
END^

-- Announces an event: keeps it in EVENTLOG and posts the Firebird event
-- QVEVENT followed by the event number, which other programs may wait for.
-- Arguments: EVENTNO event number, OPCODE full operator code, TXT free text.
CREATE PROCEDURE SP_SETEVENT (
  EVENTNO INTEGER,
  OPCODE INTEGER,
  TXT VARCHAR(255))
AS
BEGIN
  INSERT INTO EVENTLOG (REC, EVENTNO, OPCODE, TXT, EVENTTIME)
  VALUES (NEXT VALUE FOR GEN_EVENTLOG_REC, COALESCE(:EVENTNO, 0),
          COALESCE(:OPCODE, 0), COALESCE(:TXT, ''), CURRENT_TIMESTAMP);
  POST_EVENT 'QVEVENT' || CAST(COALESCE(EVENTNO, 0) AS VARCHAR(11));
END^

-- Makes the permanent slots 1..MAXCNT of a data place that do not exist yet.
-- Place 0 (the standard place) gets its slots in DATALIST, any other place in
-- DATALIST_EX. The folder of slot n is PATH, a separator and n with four
-- digits (PATH/0001 ...). The separator is the slash when PATH contains one,
-- else the backslash. GROUPID defaults to 10000, the group of installations
-- without server groups.
-- Returns one row (REC) per slot made, nothing for slots that already exist.
CREATE PROCEDURE SP_DATALIST_INSERT (
  DATAPLACEREC INTEGER,
  PATH VARCHAR(255),
  MAXCNT INTEGER,
  GROUPID INTEGER = 10000)
RETURNS (
  REC INTEGER)
AS
  DECLARE V_SEP VARCHAR(1);
  DECLARE V_BASE VARCHAR(255);
  DECLARE V_PASNAME VARCHAR(255);
  DECLARE V_GROUPID INTEGER;
  DECLARE I INTEGER;
BEGIN
  V_GROUPID = COALESCE(GROUPID, 10000);
  V_BASE = TRIM(COALESCE(PATH, ''));
  V_SEP = IIF(POSITION('/' IN V_BASE) > 0, '/', ASCII_CHAR(92));
  WHILE (CHAR_LENGTH(V_BASE) > 1
         AND (RIGHT(V_BASE, 1) = '/' OR RIGHT(V_BASE, 1) = ASCII_CHAR(92))) DO
    V_BASE = LEFT(V_BASE, CHAR_LENGTH(V_BASE) - 1);

  I = 1;
  WHILE (I <= COALESCE(MAXCNT, 0)) DO
  BEGIN
    V_PASNAME = V_BASE || V_SEP || IIF(I < 10000, LPAD(CAST(I AS VARCHAR(10)), 4, '0'), CAST(I AS VARCHAR(10)));
    IF (COALESCE(DATAPLACEREC, 0) = 0) THEN
    BEGIN
      IF (NOT EXISTS (SELECT 1 FROM DATALIST D
                       WHERE D.GROUPID = :V_GROUPID AND D.REC = :I)) THEN
      BEGIN
        INSERT INTO DATALIST (REC, GROUPID, PASNAME) VALUES (:I, :V_GROUPID, :V_PASNAME);
        REC = I;
        SUSPEND;
      END
    END
    ELSE
    BEGIN
      IF (NOT EXISTS (SELECT 1 FROM DATALIST_EX D
                       WHERE D.DATAPLACEREC = :DATAPLACEREC
                         AND D.GROUPID = :V_GROUPID AND D.REC = :I)) THEN
      BEGIN
        INSERT INTO DATALIST_EX (DATAPLACEREC, REC, GROUPID, PASNAME)
        VALUES (:DATAPLACEREC, :I, :V_GROUPID, :V_PASNAME);
        REC = I;
        SUSPEND;
      END
    END
    I = I + 1;
  END
END^

SET TERM ; ^

COMMIT;


-- ----------------------------------------------------------------------------
-- Rights
-- ----------------------------------------------------------------------------
-- Every program of the installation connects with one shared database user,
-- which need not be the user that created the database. The rights are
-- therefore granted to PUBLIC.

GRANT ALL ON LEVELNAME TO PUBLIC;
GRANT ALL ON OPERATOR TO PUBLIC;
GRANT ALL ON LOGONUSERLIST TO PUBLIC;
GRANT ALL ON EVENTLOG TO PUBLIC;
GRANT ALL ON SYSDEF TO PUBLIC;
GRANT ALL ON SYSREG TO PUBLIC;
GRANT ALL ON SYSTEMINI TO PUBLIC;
GRANT ALL ON KENSAKUJYOKEN TO PUBLIC;
GRANT ALL ON GENGO TO PUBLIC;
GRANT ALL ON DATALIST TO PUBLIC;
GRANT ALL ON DATALIST_EX TO PUBLIC;
GRANT ALL ON CHILD_DATALIST TO PUBLIC;
GRANT ALL ON SERVERDATALIST TO PUBLIC;
GRANT ALL ON CHILD_SERVERDATALIST TO PUBLIC;
GRANT ALL ON DATAPLACEMAN TO PUBLIC;
GRANT USAGE ON SEQUENCE GEN_EVENTLOG_REC TO PUBLIC;
GRANT EXECUTE ON PROCEDURE LOGONUSERTEST TO PUBLIC;
GRANT EXECUTE ON PROCEDURE SP_SETEVENT TO PUBLIC;
GRANT EXECUTE ON PROCEDURE SP_DATALIST_INSERT TO PUBLIC;

COMMIT;
