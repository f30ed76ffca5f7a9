-- ============================================================================
-- User database of one accounting data set (file "qvacc.fdb")
--
-- Firebird 3, SQL dialect 3, default character set SJIS_0208.
-- The caller creates the database and then runs the statements of this file
-- in order. Plain statements end with a semicolon. Stored procedures and
-- triggers stand between two SET TERM lines, the first switches the
-- terminator to a caret, the second back to the semicolon, and each of them
-- ends with a caret. Comments are whole lines starting with two dashes and
-- contain no statement terminator and no quote character.
--
-- The file is ASCII only. Japanese seed data (chart of accounts, statement
-- items, total names, tax kinds, system accounts) is written by the tools
-- after the schema exists.
--
-- Conventions of this schema:
--   amounts      NUMERIC(18,4), exact currency with four decimals
--   texts        VARCHAR in the database default character set SJIS_0208
--   dates        DATE, NULL stands for "no date" (the zero date of the program)
--   flags        SMALLINT 0/1 unless a column says otherwise
--   codes        text, compared as text (a grouping code "11201" sorts between
--                "1120" and "1180")
-- ============================================================================


-- ----------------------------------------------------------------------------
-- Company settings
-- ----------------------------------------------------------------------------

-- Basic settings of the company and its fiscal year. Exactly one row, REC = 1.
CREATE TABLE ACCDEF1 (
  REC              INTEGER NOT NULL,
  GROUPID          INTEGER DEFAULT 10000 NOT NULL,
  ENTTEXT          VARCHAR(40) DEFAULT '' NOT NULL,
  SERIAL           VARCHAR(20) DEFAULT '' NOT NULL,
  DATATYPE         SMALLINT DEFAULT 1 NOT NULL,
  CODETYPE         SMALLINT DEFAULT 1 NOT NULL,
  TANTOU           INTEGER DEFAULT 0 NOT NULL,
  GYOUSHU          INTEGER DEFAULT 0 NOT NULL,
  SCODE1           VARCHAR(20) DEFAULT '' NOT NULL,
  SCODE2           VARCHAR(20) DEFAULT '' NOT NULL,
  SKANA            VARCHAR(80) DEFAULT '' NOT NULL,
  SHOUGOU          VARCHAR(80) DEFAULT '' NOT NULL,
  POST             VARCHAR(10) DEFAULT '' NOT NULL,
  ADD1             VARCHAR(80) DEFAULT '' NOT NULL,
  ADD2             VARCHAR(80) DEFAULT '' NOT NULL,
  TEL              VARCHAR(20) DEFAULT '' NOT NULL,
  MAIL             VARCHAR(100) DEFAULT '' NOT NULL,
  AO_ADD1          VARCHAR(80) DEFAULT '' NOT NULL,
  AO_ADD2          VARCHAR(80) DEFAULT '' NOT NULL,
  AO_KANA          VARCHAR(80) DEFAULT '' NOT NULL,
  AO_SIMEI         VARCHAR(40) DEFAULT '' NOT NULL,
  AO_GYOUSHU       VARCHAR(40) DEFAULT '' NOT NULL,
  AO_YAGO          VARCHAR(80) DEFAULT '' NOT NULL,
  AO_KANYU         VARCHAR(40) DEFAULT '' NOT NULL,
  AO_TEL           VARCHAR(20) DEFAULT '' NOT NULL,
  AO_SHOKUGYO1     VARCHAR(40) DEFAULT '' NOT NULL,
  AO_SHOKUGYO2     VARCHAR(40) DEFAULT '' NOT NULL,
-- Fiscal year: business year number, first and last day, first day of input,
-- closing day (1..28, 99 = month end), month (1..12) in which the data begins.
  NENDO            INTEGER DEFAULT 1 NOT NULL,
  KISHU            DATE,
  KIMATU           DATE,
  KAISI            DATE,
  SIME             SMALLINT DEFAULT 99 NOT NULL,
  KAISINO          SMALLINT DEFAULT 1 NOT NULL,
-- First day of the previous year and of the year before it (NULL: 12 months back).
  ZKISHU           DATE,
  ZZKISHU          DATE,
  GENGOU_FLG       SMALLINT DEFAULT 0 NOT NULL,
  GENGOU_HOSEI     INTEGER DEFAULT 0 NOT NULL,
  GENGOU_NAME      VARCHAR(10) DEFAULT '' NOT NULL,
  YAKUMEI1         VARCHAR(20) DEFAULT '' NOT NULL,
  YAKUMEI2         VARCHAR(20) DEFAULT '' NOT NULL,
  YAKUMEI3         VARCHAR(20) DEFAULT '' NOT NULL,
-- Consumption-tax rates before and after each change day.
  OLD_TAX_RATE1    NUMERIC(18,4) DEFAULT 0 NOT NULL,
  OLD_TAX_RATE2    NUMERIC(18,4) DEFAULT 0 NOT NULL,
  OLD_TAX_RATE3    NUMERIC(18,4) DEFAULT 0 NOT NULL,
  OLD_TAX_RATE4    NUMERIC(18,4) DEFAULT 0 NOT NULL,
  OLD_TAX_RATE5    NUMERIC(18,4) DEFAULT 0 NOT NULL,
  NEW_TAX_RATE1    NUMERIC(18,4) DEFAULT 0 NOT NULL,
  NEW_TAX_RATE2    NUMERIC(18,4) DEFAULT 0 NOT NULL,
  NEW_TAX_RATE3    NUMERIC(18,4) DEFAULT 0 NOT NULL,
  NEW_TAX_RATE4    NUMERIC(18,4) DEFAULT 0 NOT NULL,
  NEW_TAX_RATE5    NUMERIC(18,4) DEFAULT 0 NOT NULL,
  CHG_DAYS1        DATE,
  CHG_DAYS2        DATE,
  CHG_DAYS3        DATE,
  CHG_DAYS4        DATE,
  CHG_DAYS5        DATE,
  KANSA_FIXDATE    DATE,
  KANSA_DATE       DATE,
-- Tax calculation, rounding of received and paid tax, tax-inclusive default,
-- simplified taxation, business class and further switches.
  CALCU            SMALLINT DEFAULT 0 NOT NULL,
  TAXU_HASUU       SMALLINT DEFAULT 0 NOT NULL,
  TAXH_HASUU       SMALLINT DEFAULT 0 NOT NULL,
  TAXDEFUH         SMALLINT DEFAULT 0 NOT NULL,
  TAXKANNI         SMALLINT DEFAULT 0 NOT NULL,
  TAXJIGYOU        SMALLINT DEFAULT 0 NOT NULL,
  GENKAPRINT       SMALLINT DEFAULT 0 NOT NULL,
  KANSA_LOCK       SMALLINT DEFAULT 0 NOT NULL,
  TEGATADICSW      SMALLINT DEFAULT 0 NOT NULL,
  CASHFLOWSW       SMALLINT DEFAULT 0 NOT NULL,
  SDAI_HASUU1      SMALLINT DEFAULT 0 NOT NULL,
  SDAI_HASUU2      SMALLINT DEFAULT 0 NOT NULL,
  SDAI_HASUU3      SMALLINT DEFAULT 0 NOT NULL,
  CONVERT          SMALLINT DEFAULT 0 NOT NULL,
  SHOUHYOU         SMALLINT DEFAULT 0 NOT NULL,
-- SITEN: branches (facilities) in use. BUMON: 0 none, 1 profit and loss only,
-- 2 every account. DATALOCK: 1 = an old data set that must be updated first.
  SITEN            SMALLINT DEFAULT 0 NOT NULL,
  BUMON            SMALLINT DEFAULT 0 NOT NULL,
  DATALOCK         SMALLINT DEFAULT 0 NOT NULL,
  GENKA_USE        SMALLINT DEFAULT 0 NOT NULL,
  KESSAN_KIKAN     SMALLINT DEFAULT 0 NOT NULL,
  CASHFLOW_KIKAN1  SMALLINT DEFAULT 0 NOT NULL,
  CASHFLOW_KIKAN2  SMALLINT DEFAULT 0 NOT NULL,
  KURIKOSI1        SMALLINT DEFAULT 0 NOT NULL,
  KURIKOSI2        SMALLINT DEFAULT 0 NOT NULL,
-- Account code used for unknown counter accounts.
  FUMEI_KCODE      VARCHAR(10) DEFAULT '' NOT NULL,
-- Headings of the cost-of-goods-manufactured sections.
  GENKA_HWORD1     VARCHAR(20) DEFAULT '' NOT NULL,
  GENKA_HWORD2     VARCHAR(20) DEFAULT '' NOT NULL,
  GENKA_HWORD3     VARCHAR(20) DEFAULT '' NOT NULL,
  GENKA_HWORD4     VARCHAR(20) DEFAULT '' NOT NULL,
  GENKA_HWORD5     VARCHAR(20) DEFAULT '' NOT NULL,
  GENKA_HWORD6     VARCHAR(20) DEFAULT '' NOT NULL,
  PASWORD          VARCHAR(40) DEFAULT '' NOT NULL,
  WEB_HOLDER       VARCHAR(40) DEFAULT '' NOT NULL,
  CONSTRAINT PK_ACCDEF1 PRIMARY KEY (REC),
  CONSTRAINT CK_ACCDEF1_REC CHECK (REC = 1),
  CONSTRAINT CK_ACCDEF1_KAISINO CHECK (KAISINO BETWEEN 1 AND 12)
);

-- System accounts: the account code that plays a fixed role, keyed by the
-- fixed Japanese name of the role (cash, the two consumption-tax accounts,
-- retained earnings, the compound-entry account and so on).
CREATE TABLE ACCDEF2 (
  KNAME            VARCHAR(40) NOT NULL,
  KCODE            VARCHAR(10) DEFAULT '' NOT NULL,
  CONSTRAINT PK_ACCDEF2 PRIMARY KEY (KNAME)
);

-- Database version of the data set. Row REC = 1 is the current version,
-- the update scripts may keep further rows.
CREATE TABLE ACCVERSION (
  REC              INTEGER NOT NULL,
  MAJOR            INTEGER DEFAULT 0 NOT NULL,
  MINOR1           INTEGER DEFAULT 0 NOT NULL,
  MINOR2           INTEGER DEFAULT 0 NOT NULL,
  UPDDATE          TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  CONSTRAINT PK_ACCVERSION PRIMARY KEY (REC)
);

-- Typed settings of the company: group, setting name, type name, value text.
CREATE TABLE ACCREG (
  AGROUP           VARCHAR(40) NOT NULL,
  ACODE            VARCHAR(60) NOT NULL,
  ATYPE            VARCHAR(10) DEFAULT '' NOT NULL,
  ATEXT            VARCHAR(2000) DEFAULT '' NOT NULL,
  CONSTRAINT PK_ACCREG PRIMARY KEY (AGROUP, ACODE)
);

-- Typed settings per facility, SCODE empty for the whole company.
CREATE TABLE SISETREG (
  SCODE            VARCHAR(10) DEFAULT '' NOT NULL,
  RGROUP           VARCHAR(40) NOT NULL,
  RCODE            VARCHAR(60) NOT NULL,
  RTYPE            VARCHAR(10) DEFAULT '' NOT NULL,
  RTEXT            VARCHAR(2000) DEFAULT '' NOT NULL,
  CONSTRAINT PK_SISETREG PRIMARY KEY (SCODE, RGROUP, RCODE)
);

-- Typed settings of the medical-corporation reports.
CREATE TABLE MSD_HOUKOKU (
  MDGROUP          VARCHAR(40) NOT NULL,
  MDCODE           VARCHAR(60) NOT NULL,
  MDTYPE           VARCHAR(10) DEFAULT '' NOT NULL,
  MDTEXT1          VARCHAR(2000) DEFAULT '' NOT NULL,
  CONSTRAINT PK_MSD_HOUKOKU PRIMARY KEY (MDGROUP, MDCODE)
);

-- Communication identities of the data set (row 1 is read by the programs).
CREATE TABLE TUSIN_ID (
  REC              INTEGER NOT NULL,
  HOLDER           VARCHAR(40) DEFAULT '' NOT NULL,
  PASWORD          VARCHAR(40) DEFAULT '' NOT NULL,
  CONSTRAINT PK_TUSIN_ID PRIMARY KEY (REC)
);

-- Operators currently working in this data set. Emptied after a restore.
CREATE TABLE OPINF (
  OPCODE           INTEGER NOT NULL,
  PCNAME           VARCHAR(63) DEFAULT '' NOT NULL,
  LOGONTIME        TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  CONSTRAINT PK_OPINF PRIMARY KEY (OPCODE)
);


-- ----------------------------------------------------------------------------
-- Facilities, departments, operator rights
-- ----------------------------------------------------------------------------

-- Facilities: the branches of a company or the clinics of a medical
-- corporation. The row SCODE = one space stands for the whole company and
-- always exists: it carries the link settings (XSTR7) and counts the journal
-- entries that belong to no facility. Because Firebird compares texts with
-- trailing blanks ignored, that row equals the empty code, and conditions such
-- as SCODE <> an empty text leave it out.
--   MB_JIGYOU    business type of a medical facility (1, 2, 4 or 8), 0 none
--   SGROUP       facility group number, 0 none
--   SIWAKECOUNT  valid journal entries of the facility, kept by a trigger
--   XSTR         key=value lines of facility settings (for example COLOR)
--   XSTR7        the link-settings file of the data link, stored as bytes
CREATE TABLE SISETUMST (
  SCODE            VARCHAR(10) NOT NULL,
  SNAME            VARCHAR(60) DEFAULT '' NOT NULL,
  SKANA            VARCHAR(60) DEFAULT '' NOT NULL,
  MB_JIGYOU        SMALLINT DEFAULT 0 NOT NULL,
  SGROUP           INTEGER DEFAULT 0 NOT NULL,
  SIWAKECOUNT      INTEGER DEFAULT 0 NOT NULL,
  XSTR             BLOB SUB_TYPE TEXT,
  XSTR7            BLOB SUB_TYPE BINARY,
  CONSTRAINT PK_SISETUMST PRIMARY KEY (SCODE)
);

-- Departments.
CREATE TABLE BUMONMST (
  BCODE            VARCHAR(10) NOT NULL,
  BNAME            VARCHAR(40) DEFAULT '' NOT NULL,
  BKANA            VARCHAR(40) DEFAULT '' NOT NULL,
  CONSTRAINT PK_BUMONMST PRIMARY KEY (BCODE)
);

-- Operators (full operator code) licensed to use this data set.
CREATE TABLE OPLICENSE (
  OPCODE           INTEGER NOT NULL,
  CONSTRAINT PK_OPLICENSE PRIMARY KEY (OPCODE)
);

-- Facilities an operator works in (full operator code, facility code).
CREATE TABLE OPDEFSISETU (
  OPCODE           INTEGER NOT NULL,
  SCODE            VARCHAR(10) NOT NULL,
  CONSTRAINT PK_OPDEFSISETU PRIMARY KEY (OPCODE, SCODE)
);


-- ----------------------------------------------------------------------------
-- Chart of accounts and statement layout
-- ----------------------------------------------------------------------------

-- Statement items. An item is one line of the financial statements and
-- gathers one or more accounts (KAMOKUMST.EXT1_KS = REC).
--   KGROUP    display group code, four digits such as 1100
--   SUBREC    position of the item within its group
--   KNAME1    own name of the item, blank when the item shows the name of
--             its account
--   GROUPM2   grouping code that decides the total the item belongs to
--             (the display code unless set otherwise)
--   GROUPM3   third group code, GROUPR1 and GROUPR2 report group codes
--             (used by the medical-corporation layout)
CREATE TABLE EXTERKS (
  REC              INTEGER NOT NULL,
  KGROUP           VARCHAR(8) NOT NULL,
  SUBREC           INTEGER NOT NULL,
  KNAME1           VARCHAR(40) DEFAULT '' NOT NULL,
  GROUPM2          VARCHAR(8) DEFAULT '' NOT NULL,
  GROUPM3          VARCHAR(8) DEFAULT '' NOT NULL,
  GROUPR1          VARCHAR(8) DEFAULT '' NOT NULL,
  GROUPR2          VARCHAR(8) DEFAULT '' NOT NULL,
  CONSTRAINT PK_EXTERKS PRIMARY KEY (REC),
  CONSTRAINT UQ_EXTERKS_GROUP UNIQUE (KGROUP, SUBREC)
);

-- Accounts.
--   KCODE     internal account code, USERCODE the code the user types
--   EXT1_KS   statement item (EXTERKS.REC) the account is shown in
--   USE       0 = not in use (takes no part in statements)
--   TAISHAKU  side code: 1 debit natured, counted positively in its total,
--             2 credit natured, counted negatively, 3 credit natured, counted
--             positively, 4 debit natured, counted negatively
--   ZEIKBN    tax kind proposed when a journal line is entered
CREATE TABLE KAMOKUMST (
  KCODE            VARCHAR(10) NOT NULL,
  USERCODE         VARCHAR(10) DEFAULT '' NOT NULL,
  KNAME            VARCHAR(40) DEFAULT '' NOT NULL,
  KANA             VARCHAR(40) DEFAULT '' NOT NULL,
  EXT1_KS          INTEGER,
  USE              SMALLINT DEFAULT 1 NOT NULL,
  TAISHAKU         SMALLINT NOT NULL,
  ZEIKBN           SMALLINT DEFAULT 0 NOT NULL,
  CONSTRAINT PK_KAMOKUMST PRIMARY KEY (KCODE),
  CONSTRAINT CK_KAMOKUMST_TAISHAKU CHECK (TAISHAKU BETWEEN 1 AND 4)
);
CREATE INDEX IX_KAMOKUMST_EXT1_KS ON KAMOKUMST (EXT1_KS);
CREATE INDEX IX_KAMOKUMST_USERCODE ON KAMOKUMST (USERCODE);

-- Sub-accounts of an account.
CREATE TABLE HOJYOMST (
  KCODE            VARCHAR(10) NOT NULL,
  HCODE            VARCHAR(10) NOT NULL,
  HNAME            VARCHAR(40) DEFAULT '' NOT NULL,
  USE              SMALLINT DEFAULT 1 NOT NULL,
  CONSTRAINT PK_HOJYOMST PRIMARY KEY (KCODE, HCODE),
  CONSTRAINT FK_HOJYOMST_KCODE FOREIGN KEY (KCODE) REFERENCES KAMOKUMST (KCODE)
);

-- Statement totals (current assets, total assets, net sales ...).
--   ARRAYNUM     fixed row of the total in the trial-balance engine
--   KGROUP       total code
--   PLUSNAME     name, MINUSNAME name used for a negative amount when MODIFY = 1
--   KESSAN_USE   1 = KESSAN_TEXT replaces the name on closing statements
--   KESKUBUN     statement kind the total belongs to, 0 every kind
--   MB_JIGYOU    business-type mask of medical-corporation totals (16 whole
--                corporation, 1, 2, 4, 8 one business type), 0 general data
CREATE TABLE ACCTOTALNAME (
  ARRAYNUM         SMALLINT NOT NULL,
  KGROUP           VARCHAR(8) NOT NULL,
  PLUSNAME         VARCHAR(40) DEFAULT '' NOT NULL,
  MINUSNAME        VARCHAR(40) DEFAULT '' NOT NULL,
  MODIFY           SMALLINT DEFAULT 0 NOT NULL,
  KESSAN_USE       SMALLINT DEFAULT 0 NOT NULL,
  KESSAN_TEXT      VARCHAR(40) DEFAULT '' NOT NULL,
  KESKUBUN         SMALLINT DEFAULT 0 NOT NULL,
  MB_JIGYOU        SMALLINT DEFAULT 0 NOT NULL,
  CONSTRAINT PK_ACCTOTALNAME PRIMARY KEY (KGROUP, MB_JIGYOU)
);

-- Consumption-tax kinds.
--   URIKAI   what the tax part of a line of this kind is: 1 tax on sales
--            (goes to the temporary-receipt tax account), 2 tax on purchases
--            (goes to the temporary-payment tax account), 0 no tax
--   ZEIRITU  rate in percent
-- Kind 0 is reserved for lines without tax.
CREATE TABLE ZEIKBNMST (
  ZEIKBN           SMALLINT NOT NULL,
  ZNAME            VARCHAR(40) DEFAULT '' NOT NULL,
  ZEIRITU          NUMERIC(9,4) DEFAULT 0 NOT NULL,
  URIKAI           SMALLINT DEFAULT 0 NOT NULL,
  CONSTRAINT PK_ZEIKBNMST PRIMARY KEY (ZEIKBN),
  CONSTRAINT CK_ZEIKBNMST_URIKAI CHECK (URIKAI IN (0, 1, 2)),
  CONSTRAINT CK_ZEIKBNMST_ZERO CHECK (ZEIKBN <> 0 OR URIKAI = 0)
);


-- ----------------------------------------------------------------------------
-- Journal
-- ----------------------------------------------------------------------------

-- One journal entry is stored as two rows, one per side: the debit row
-- (TAISHAKU = 1) and the credit row (TAISHAKU = 2). Both rows share DENNO
-- and GYONO. KCODE is the account of the row, R_KCODE the account of the
-- other side, so every row names both the debit and the credit account.
-- A compound entry is several such pairs whose other side is the
-- compound-entry account.
--   DELFLG   0 valid, 1 replaced by a correction, 2 deleted. Only valid rows
--            count in balances. Replaced and deleted rows stay for the audit
--            trail.
--   SDATE    journal date
--   KIKAN    period number 1..16 of the fiscal year: 1-3 the first three
--            months, 4 the adjustment period of the first quarter, 5-7, 8,
--            9-11, 12, 13-15 and 16 the year-end adjustment. It is stored
--            because an adjustment entry carries the date of a quarter end
--            and cannot be told from a monthly entry by its date.
--   HCODE    sub-account of the row, R_HCODE that of the other side
--   BUMON    department code, SCODE facility code (empty when not used)
--   KINGAKU  amount of the row without consumption tax
--   ZEIGAKU  consumption tax contained in the row. The amount including tax
--            is KINGAKU + ZEIGAKU. The amount without tax is KINGAKU, and the
--            tax then belongs to the consumption-tax account that ZEIKBN
--            names (sales or purchases).
--   ZEIKBN   tax kind (ZEIKBNMST), ZEIRITU the rate applied
-- Example: sales of 1,100 including 100 tax paid in cash are the debit row
-- (cash, KINGAKU 1100, ZEIGAKU 0, kind 0) and the credit row (sales,
-- KINGAKU 1000, ZEIGAKU 100, a sales kind).
CREATE TABLE SIWAKE (
  REC              INTEGER NOT NULL,
  DENNO            INTEGER NOT NULL,
  GYONO            SMALLINT DEFAULT 1 NOT NULL,
  TAISHAKU         SMALLINT NOT NULL,
  DELFLG           SMALLINT DEFAULT 0 NOT NULL,
  SDATE            DATE NOT NULL,
  KIKAN            SMALLINT NOT NULL,
  KCODE            VARCHAR(10) NOT NULL,
  HCODE            VARCHAR(10) DEFAULT '' NOT NULL,
  R_KCODE          VARCHAR(10) DEFAULT '' NOT NULL,
  R_HCODE          VARCHAR(10) DEFAULT '' NOT NULL,
  BUMON            VARCHAR(10) DEFAULT '' NOT NULL,
  SCODE            VARCHAR(10) DEFAULT '' NOT NULL,
  KINGAKU          NUMERIC(18,4) DEFAULT 0 NOT NULL,
  ZEIGAKU          NUMERIC(18,4) DEFAULT 0 NOT NULL,
  ZEIKBN           SMALLINT DEFAULT 0 NOT NULL,
  ZEIRITU          NUMERIC(9,4) DEFAULT 0 NOT NULL,
  TEKIYOU          VARCHAR(100) DEFAULT '' NOT NULL,
  OPCODE           INTEGER DEFAULT 0 NOT NULL,
  INSDATE          TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  CONSTRAINT PK_SIWAKE PRIMARY KEY (REC),
  CONSTRAINT FK_SIWAKE_KCODE FOREIGN KEY (KCODE) REFERENCES KAMOKUMST (KCODE),
  CONSTRAINT CK_SIWAKE_TAISHAKU CHECK (TAISHAKU IN (1, 2)),
  CONSTRAINT CK_SIWAKE_DELFLG CHECK (DELFLG IN (0, 1, 2)),
  CONSTRAINT CK_SIWAKE_KIKAN CHECK (KIKAN BETWEEN 1 AND 16)
);
-- The foreign key also indexes KCODE (ledgers and the cash-book counts).
-- The trial balance reads the whole year in one scan and needs no journal
-- index: navigating an index over every row of the year is slower than one
-- natural scan followed by a sort.
CREATE INDEX IX_SIWAKE_DENNO ON SIWAKE (DENNO, GYONO, TAISHAKU);
CREATE INDEX IX_SIWAKE_SDATE ON SIWAKE (SDATE);
-- The debit rows of replaced and deleted entries, which the data information
-- counts each time a data set is opened and closed. They are a few in a
-- hundred; without this index the count reads the whole journal. The count
-- names the same expression (an index on DELFLG alone would tempt the
-- optimizer into the trial balance's scan of the valid rows).
CREATE INDEX IX_SIWAKE_UPDEL ON SIWAKE
  COMPUTED BY (IIF(DELFLG IN (1, 2) AND TAISHAKU = 1, 1, 0));

CREATE SEQUENCE GEN_SIWAKE_REC;
CREATE SEQUENCE GEN_SIWAKE_DENNO;


-- ----------------------------------------------------------------------------
-- Balances that do not come from the journal of this year
-- ----------------------------------------------------------------------------

-- Opening balances per account, sub-account, facility and department (empty
-- codes where those are not used). The company figure is the sum of the rows.
-- Balances are signed by the nature of the account (a credit balance of a
-- credit-natured account is positive).
--   KAISIZAN  balance at the first day of input of this data set
--   KISHU0    balance at the first day of the fiscal year when the data begins
--             later in the year (KAISINO > 1)
--   KISHU1    balance at the first day of the previous fiscal year
CREATE TABLE KAMOKUZAN (
  KCODE            VARCHAR(10) NOT NULL,
  HCODE            VARCHAR(10) DEFAULT '' NOT NULL,
  SCODE            VARCHAR(10) DEFAULT '' NOT NULL,
  BUMON            VARCHAR(10) DEFAULT '' NOT NULL,
  KAISIZAN         NUMERIC(18,4) DEFAULT 0 NOT NULL,
  KISHU0           NUMERIC(18,4) DEFAULT 0 NOT NULL,
  KISHU1           NUMERIC(18,4) DEFAULT 0 NOT NULL,
  CONSTRAINT PK_KAMOKUZAN PRIMARY KEY (KCODE, HCODE, SCODE, BUMON),
  CONSTRAINT FK_KAMOKUZAN_KCODE FOREIGN KEY (KCODE) REFERENCES KAMOKUMST (KCODE)
);

-- Net movements per period that are kept as figures instead of journal rows,
-- signed by the nature of the account, with tax and without tax.
--   ZANKBN 1  the periods of the previous fiscal year (taken over at the
--             year-end renewal)
--   ZANKBN 2  the periods of this fiscal year before the data begins
--             (KAISINO > 1)
CREATE TABLE KAKOZAN (
  KCODE            VARCHAR(10) NOT NULL,
  SCODE            VARCHAR(10) DEFAULT '' NOT NULL,
  BUMON            VARCHAR(10) DEFAULT '' NOT NULL,
  ZANKBN           SMALLINT NOT NULL,
  KIKAN            SMALLINT NOT NULL,
  ZEIKOMI          NUMERIC(18,4) DEFAULT 0 NOT NULL,
  ZEINUKI          NUMERIC(18,4) DEFAULT 0 NOT NULL,
  CONSTRAINT PK_KAKOZAN PRIMARY KEY (KCODE, SCODE, BUMON, ZANKBN, KIKAN),
  CONSTRAINT FK_KAKOZAN_KCODE FOREIGN KEY (KCODE) REFERENCES KAMOKUMST (KCODE),
  CONSTRAINT CK_KAKOZAN_ZANKBN CHECK (ZANKBN IN (1, 2)),
  CONSTRAINT CK_KAKOZAN_KIKAN CHECK (KIKAN BETWEEN 1 AND 16)
);


-- ----------------------------------------------------------------------------
-- Statement of changes in net assets and notes table
-- ----------------------------------------------------------------------------

-- Change reasons of the net-assets statement as the company words them.
-- Reason 4 is the net income of the period.
CREATE TABLE KES_HENDOUKEISAN (
  REC              INTEGER NOT NULL,
  SORTKEY          INTEGER DEFAULT 0 NOT NULL,
  JIYUU            VARCHAR(60) DEFAULT '' NOT NULL,
  CONSTRAINT PK_KES_HENDOUKEISAN PRIMARY KEY (REC)
);

-- Change amounts per reason and statement item (display code GROUPM1 and
-- SUBREC of the item).
CREATE TABLE KES_HENDOUKAMOKU (
  REC              INTEGER NOT NULL,
  GROUPM1          VARCHAR(8) NOT NULL,
  SUBREC           INTEGER NOT NULL,
  KINGAKU          NUMERIC(18,4) DEFAULT 0 NOT NULL,
  CONSTRAINT PK_KES_HENDOUKAMOKU PRIMARY KEY (REC, GROUPM1, SUBREC),
  CONSTRAINT FK_KES_HENDOUKAMOKU_REC FOREIGN KEY (REC) REFERENCES KES_HENDOUKEISAN (REC) ON DELETE CASCADE
);
CREATE INDEX IX_KES_HENDOUKAMOKU_GROUP ON KES_HENDOUKAMOKU (GROUPM1, SUBREC);

-- Contents of the notes table kept for the tax application, one row per note
-- item keyed by its XBRL element name.
--   FRENDO_ID  link id, FROW_NO row number, FTYPE value type name,
--   FVALUE     value as text (text, decimal number or day number)
-- Rows with the same link id, row number and key are allowed.
CREATE TABLE KESSAN_CHUKIHYO_RENDO (
  FRENDO_ID        INTEGER NOT NULL,
  FXBRL_KEY        VARCHAR(200) NOT NULL,
  FROW_NO          INTEGER DEFAULT 0 NOT NULL,
  FTYPE            VARCHAR(10) DEFAULT '' NOT NULL,
  FVALUE           VARCHAR(8000) DEFAULT '' NOT NULL
);
CREATE INDEX IX_KESSAN_CHUKIHYO_RENDO ON KESSAN_CHUKIHYO_RENDO (FRENDO_ID, FROW_NO, FXBRL_KEY);


-- ----------------------------------------------------------------------------
-- Work area of the trial balance
-- ----------------------------------------------------------------------------

-- Per transaction: the journal of the year grouped by account, period, tax
-- kind and side, and the kept past movements, for one run of the trial
-- balance (RUNNO). A run deletes its rows when it has delivered its last
-- row, the end of the transaction removes whatever a run that was not read
-- to the end left behind. The runs of a transaction are numbered by a
-- context variable of the transaction: a sequence would write its page, and
-- wait for that write, at every run.
--   ZANKBN 0  journal: KARI debits, KASI credits as the account counts them
--             (with the tax that stays with the account); KARI_ZEI, KASI_ZEI
--             the tax that moves to the consumption-tax account of URIKAI
--             (1 sales, 2 purchases; 0 or empty: the tax stays)
--   ZANKBN 1  previous year, 2 before the data begins: ZANKIN net movement
--   ZANKBN 3  opening balances of the account (KAISIZAN, KISHU0, KISHU1)
--   ZANKBN 4  number of sub-accounts of the account (HOJCNT)
-- Each kind of row fills its own columns and leaves the others empty (NULL):
-- a default would be worked out and stored for every column of every row,
-- which made writing the journal groups about a fifth dearer.
-- The statement items read the rows of their accounts: the items in the
-- order of the statement, their accounts through the account table's index
-- on the item, the accounts' rows through the index on (RUNNO, KCODE,
-- ZANKBN). The reading statement names that plan, since the optimizer has
-- no statistics for a temporary table.
CREATE GLOBAL TEMPORARY TABLE SISAN_WORK (
  RUNNO            BIGINT NOT NULL,
  KCODE            VARCHAR(10) NOT NULL,
  ZANKBN           SMALLINT NOT NULL,
  KIKAN            SMALLINT NOT NULL,
  URIKAI           SMALLINT,
  KARI             NUMERIC(18,4),
  KASI             NUMERIC(18,4),
  KARI_ZEI         NUMERIC(18,4),
  KASI_ZEI         NUMERIC(18,4),
  ZANKIN           NUMERIC(18,4),
  KAISIZAN         NUMERIC(18,4),
  KISHU0           NUMERIC(18,4),
  KISHU1           NUMERIC(18,4),
  HOJCNT           INTEGER
) ON COMMIT DELETE ROWS;
CREATE INDEX IX_SISAN_WORK ON SISAN_WORK (RUNNO, KCODE, ZANKBN);

CREATE EXCEPTION E_SISAN_ZEIKAMOKU
  'Consumption tax cannot be shown without tax: the temporary-receipt or temporary-payment consumption-tax account is missing in ACCDEF2';

CREATE EXCEPTION E_SISAN_ORDER
  'Trial balance: work rows were left over after the last statement item; the items and their rows were not read in the same order';

COMMIT;


-- ----------------------------------------------------------------------------
-- Triggers
-- ----------------------------------------------------------------------------

SET TERM ^ ;

-- A new journal row without a record number gets the next one.
CREATE TRIGGER SIWAKE_BI FOR SIWAKE
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.REC IS NULL) THEN
    NEW.REC = NEXT VALUE FOR GEN_SIWAKE_REC;
END^

-- Keeps SISETUMST.SIWAKECOUNT equal to the number of valid journal entries of
-- each facility. An entry is counted once, by its debit row. Changes that do
-- not touch side, state or facility leave the counter alone, so ordinary
-- corrections of amounts or texts do not write the facility row.
-- The count is kept instead of counted because the data list reads it for
-- every data set it shows. The price: two transactions writing entries of the
-- same facility at the same moment meet on its counter row, and the second
-- waits (or fails at once when it does not wait).
CREATE TRIGGER SIWAKE_SWKCNT FOR SIWAKE
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (UPDATING) THEN
  BEGIN
    IF (OLD.TAISHAKU = NEW.TAISHAKU AND OLD.DELFLG = NEW.DELFLG
        AND OLD.SCODE = NEW.SCODE) THEN
      EXIT;
  END
  IF (NOT INSERTING) THEN
  BEGIN
    IF (OLD.TAISHAKU = 1 AND OLD.DELFLG = 0) THEN
      UPDATE SISETUMST SET SIWAKECOUNT = SIWAKECOUNT - 1
       WHERE SCODE = OLD.SCODE;
  END
  IF (NOT DELETING) THEN
  BEGIN
    IF (NEW.TAISHAKU = 1 AND NEW.DELFLG = 0) THEN
      UPDATE SISETUMST SET SIWAKECOUNT = SIWAKECOUNT + 1
       WHERE SCODE = NEW.SCODE;
  END
END^

-- A statement item without its own grouping code is grouped by its display code.
CREATE TRIGGER EXTERKS_BIU FOR EXTERKS
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  IF (NEW.GROUPM2 IS NULL OR NEW.GROUPM2 = '') THEN
    NEW.GROUPM2 = NEW.KGROUP;
END^

SET TERM ; ^


-- ----------------------------------------------------------------------------
-- Trial balance
-- ----------------------------------------------------------------------------
--
-- How the figures are gathered (and why this way):
-- The procedures aggregate the journal of the fiscal year in ONE grouped pass
-- (SIWAKE grouped by account, period and side, and by tax kind when tax is
-- excluded) into the work table, and build every statement item from that
-- small result. The journal is never read once per item or per period: the
-- cost is one sequential scan
-- plus one sort of the year (under two seconds for one million journal rows
-- on two cores with the embedded engine), whatever the size of the chart.
-- Totals kept by triggers were not chosen: each journal row written would
-- also rewrite a totals row of its account and period (a bulk load touches
-- twice the rows), concurrent writers of the same account and period would
-- wait for each other on that row, and every path that changes the journal
-- (imports, repairs, restores) would have to keep that copy exact. The
-- grouped pass reads the journal as it is and costs nothing on writes.
-- No journal index serves the pass: it needs every row of the year, and
-- walking an index in group order is slower than a natural scan and a sort.
--
-- Tax treatment (argument TAX): 0 includes tax in every account (KINGAKU +
-- ZEIGAKU). 1 excludes it: the pass leaves the tax parts of the lines with a
-- sales or purchase tax kind out of the accounts of the lines (the kind is
-- looked up once per group, not per line) and SP_ZEIGAKU_ADD adds them, per
-- period and side, to the temporary-receipt (sales) and temporary-payment
-- (purchases) consumption-tax accounts. Tax on a line whose kind is neither
-- stays with its account. Both treatments keep debits equal to credits in
-- every period.

SET TERM ^ ;

-- Moves, within trial-balance run RUNNO, the tax parts of the journal groups
-- whose tax kind is a sales or purchase kind to the two consumption-tax
-- accounts named in ACCDEF2, period by period and side by side. The pass
-- over the journal has already left that tax out of the groups' own amounts
-- and set it apart (KARI_ZEI, KASI_ZEI, with the kind's URIKAI).
-- The accounts are looked up by their fixed names, given here as Shift_JIS
-- bytes: temporary-receipt consumption tax = 89BC 8EF3 8FC1 94EF 90C5,
-- temporary-payment consumption tax = 89BC 95A5 8FC1 94EF 90C5.
-- Raises E_SISAN_ZEIKAMOKU when tax is to be moved to an account that is not
-- defined.
CREATE PROCEDURE SP_ZEIGAKU_ADD (
  RUNNO BIGINT)
AS
  DECLARE V_KARIUKE VARCHAR(10);
  DECLARE V_KARIBARAI VARCHAR(10);
  DECLARE V_URIKAI SMALLINT;
  DECLARE V_KIKAN SMALLINT;
  DECLARE V_KARI NUMERIC(18,4);
  DECLARE V_KASI NUMERIC(18,4);
  DECLARE V_KCODE VARCHAR(10);
BEGIN
  SELECT MAX(KCODE) FROM ACCDEF2
   WHERE KNAME = _SJIS_0208 x'89BC8EF38FC194EF90C5'
    INTO :V_KARIUKE;
  SELECT MAX(KCODE) FROM ACCDEF2
   WHERE KNAME = _SJIS_0208 x'89BC95A58FC194EF90C5'
    INTO :V_KARIBARAI;

-- At this point the run holds only its journal groups, so the work table is
-- read as it lies: going through the index would visit the same rows.
  FOR SELECT W.URIKAI, W.KIKAN, SUM(W.KARI_ZEI), SUM(W.KASI_ZEI)
        FROM SISAN_WORK W
       WHERE W.RUNNO = :RUNNO AND W.URIKAI > 0
       GROUP BY W.URIKAI, W.KIKAN
       PLAN SORT (W NATURAL)
        INTO :V_URIKAI, :V_KIKAN, :V_KARI, :V_KASI
  DO
  BEGIN
    IF (V_KARI <> 0 OR V_KASI <> 0) THEN
    BEGIN
      V_KCODE = IIF(V_URIKAI = 1, V_KARIUKE, V_KARIBARAI);
      IF (V_KCODE IS NULL OR V_KCODE = '') THEN
        EXCEPTION E_SISAN_ZEIKAMOKU;
      INSERT INTO SISAN_WORK (RUNNO, KCODE, ZANKBN, KIKAN, KARI, KASI)
      VALUES (:RUNNO, :V_KCODE, 0, :V_KIKAN, :V_KARI, :V_KASI);
    END
  END
END^

-- Trial balance by statement item, the common work of SP_SISANHYO_KESSAN and
-- SP_SISETUHIKAKU_SISANHYO.
-- Arguments:
--   SCODE   facility code, empty for all facilities
--   BCODE   department code, empty for all departments
--   TAX     0 amounts include consumption tax, 1 amounts exclude it
--   SGROUP  facility group, 0 for no group restriction
--   ZENTAX  above 0: also return the previous year (ZANM columns) in the
--           tax treatment TAX, otherwise those columns are 0
-- One row per statement item (EXTERKS) that gathers at least one account in
-- use, ordered by display code and SUBREC:
--   GROUPM1 display code, GROUPM2 grouping code, GROUPM3, GROUPR1, GROUPR2
--   KCODE, USERCODE  those of the single account of the item, or a dash when
--                    the item gathers several accounts or has its own name
--   KNAME     own name of the item, else the name of its (first) account
--   BSPL      B for display codes below 4000, else P
--   TAISHAKU  side code of the item (below)
--   HOJCNT    number of sub-accounts of the accounts
--   MSTREC    the item record (EXTERKS.REC), SUBREC its position in the group
--   KAISIZAN  opening balance at the first day of input
--   KAR01..KAR16, KAS01..KAS16  debits and credits of periods 1..16
--   KISHU0    balance at the start of the fiscal year (data begun mid-year)
--   KISHU1    balance at the start of the previous fiscal year
--   ZANM15..ZANM00  net movements of the previous year, ZANM15 its period 1,
--                   ZANM00 its period 16
--   ZANP01..ZANP16  net movements of the periods before the data begins
--   HCODE, HNAME    empty (no sub-account rows in this layout)
-- An item may gather accounts of both natures: a building with its
-- accumulated depreciation, sales with their returns. The item then has one
-- nature of its own, and the balances of its accounts of the other nature
-- (KAISIZAN, KISHU0, KISHU1, ZANM, ZANP) are turned to it before they are
-- added; debits and credits need no turning. The item's nature is that of the
-- accounts counted positively in their total (side codes 1 and 3), or, when
-- it has none, that of its deductions (2 and 4). When both natures remain,
-- the balance-sheet section decides (assets debit, liabilities and net assets
-- credit); in the profit and loss the nature of more of those accounts does,
-- the debit nature on a tie. The item is counted positively when any of its
-- accounts is. The account codes play no part in this.
CREATE PROCEDURE SP_SISANHYO_SYUKEI (
  SCODE VARCHAR(10),
  BCODE VARCHAR(10),
  TAX INTEGER,
  SGROUP INTEGER,
  ZENTAX INTEGER)
RETURNS (
  GROUPM1 VARCHAR(8),
  GROUPM2 VARCHAR(8),
  GROUPM3 VARCHAR(8),
  GROUPR1 VARCHAR(8),
  GROUPR2 VARCHAR(8),
  USERCODE VARCHAR(10),
  KCODE VARCHAR(10),
  KNAME VARCHAR(40),
  BSPL VARCHAR(1),
  TAISHAKU SMALLINT,
  HOJCNT INTEGER,
  MSTREC INTEGER,
  SUBREC INTEGER,
  KAISIZAN NUMERIC(18,4),
  KAR01 NUMERIC(18,4),
  KAR02 NUMERIC(18,4),
  KAR03 NUMERIC(18,4),
  KAR04 NUMERIC(18,4),
  KAR05 NUMERIC(18,4),
  KAR06 NUMERIC(18,4),
  KAR07 NUMERIC(18,4),
  KAR08 NUMERIC(18,4),
  KAR09 NUMERIC(18,4),
  KAR10 NUMERIC(18,4),
  KAR11 NUMERIC(18,4),
  KAR12 NUMERIC(18,4),
  KAR13 NUMERIC(18,4),
  KAR14 NUMERIC(18,4),
  KAR15 NUMERIC(18,4),
  KAR16 NUMERIC(18,4),
  KAS01 NUMERIC(18,4),
  KAS02 NUMERIC(18,4),
  KAS03 NUMERIC(18,4),
  KAS04 NUMERIC(18,4),
  KAS05 NUMERIC(18,4),
  KAS06 NUMERIC(18,4),
  KAS07 NUMERIC(18,4),
  KAS08 NUMERIC(18,4),
  KAS09 NUMERIC(18,4),
  KAS10 NUMERIC(18,4),
  KAS11 NUMERIC(18,4),
  KAS12 NUMERIC(18,4),
  KAS13 NUMERIC(18,4),
  KAS14 NUMERIC(18,4),
  KAS15 NUMERIC(18,4),
  KAS16 NUMERIC(18,4),
  KISHU0 NUMERIC(18,4),
  KISHU1 NUMERIC(18,4),
  ZANM00 NUMERIC(18,4),
  ZANM01 NUMERIC(18,4),
  ZANM02 NUMERIC(18,4),
  ZANM03 NUMERIC(18,4),
  ZANM04 NUMERIC(18,4),
  ZANM05 NUMERIC(18,4),
  ZANM06 NUMERIC(18,4),
  ZANM07 NUMERIC(18,4),
  ZANM08 NUMERIC(18,4),
  ZANM09 NUMERIC(18,4),
  ZANM10 NUMERIC(18,4),
  ZANM11 NUMERIC(18,4),
  ZANM12 NUMERIC(18,4),
  ZANM13 NUMERIC(18,4),
  ZANM14 NUMERIC(18,4),
  ZANM15 NUMERIC(18,4),
  ZANP01 NUMERIC(18,4),
  ZANP02 NUMERIC(18,4),
  ZANP03 NUMERIC(18,4),
  ZANP04 NUMERIC(18,4),
  ZANP05 NUMERIC(18,4),
  ZANP06 NUMERIC(18,4),
  ZANP07 NUMERIC(18,4),
  ZANP08 NUMERIC(18,4),
  ZANP09 NUMERIC(18,4),
  ZANP10 NUMERIC(18,4),
  ZANP11 NUMERIC(18,4),
  ZANP12 NUMERIC(18,4),
  ZANP13 NUMERIC(18,4),
  ZANP14 NUMERIC(18,4),
  ZANP15 NUMERIC(18,4),
  ZANP16 NUMERIC(18,4),
  HCODE VARCHAR(10),
  HNAME VARCHAR(40))
AS
  DECLARE V_RUNNO BIGINT;
  DECLARE V_SET INTEGER;
  DECLARE V_SCODE VARCHAR(10);
  DECLARE V_BCODE VARCHAR(10);
  DECLARE V_TAX INTEGER;
  DECLARE V_SGROUP INTEGER;
  DECLARE V_ZENTAX INTEGER;
  DECLARE V_KNAME1 VARCHAR(40);
  DECLARE V_KAMOKUCNT INTEGER;
  DECLARE V_FIRSTKCODE VARCHAR(10);
  DECLARE V_SIDE1 INTEGER;
  DECLARE V_SIDE2 INTEGER;
  DECLARE V_SIDE3 INTEGER;
  DECLARE V_SIDE4 INTEGER;
  DECLARE V_DEBITS INTEGER;
  DECLARE V_CREDITS INTEGER;
  DECLARE V_KARIKATA SMALLINT;
  DECLARE V_ITEM INTEGER;
  DECLARE V_ZANKBN SMALLINT;
  DECLARE V_KIKAN SMALLINT;
  DECLARE V_NATURE SMALLINT;
  DECLARE V_TURN SMALLINT;
  DECLARE V_KARI NUMERIC(18,4);
  DECLARE V_KASI NUMERIC(18,4);
  DECLARE V_ZANKIN NUMERIC(18,4);
  DECLARE V_KAISIZAN NUMERIC(18,4);
  DECLARE V_KISHU0 NUMERIC(18,4);
  DECLARE V_KISHU1 NUMERIC(18,4);
  DECLARE V_HOJCNT INTEGER;
-- The work rows of the items' accounts in the order in which the items are
-- delivered (display code and position, unique together): the items through
-- the index on that order, so nothing is sorted.
  DECLARE C_ROWS CURSOR FOR (
    SELECT K.EXT1_KS, IIF(K.TAISHAKU IN (1, 4), 1, 0) AS NATURE, W.ZANKBN,
           W.KIKAN, W.KARI, W.KASI, W.ZANKIN, W.KAISIZAN, W.KISHU0, W.KISHU1,
           W.HOJCNT
      FROM EXTERKS E
      JOIN KAMOKUMST K ON K.EXT1_KS = E.REC
      JOIN SISAN_WORK W ON W.RUNNO = :V_RUNNO AND W.KCODE = K.KCODE
     WHERE K.USE <> 0
      PLAN JOIN (E ORDER UQ_EXTERKS_GROUP, K INDEX (IX_KAMOKUMST_EXT1_KS),
                 W INDEX (IX_SISAN_WORK))
     ORDER BY E.KGROUP, E.SUBREC);
BEGIN
  V_SCODE = TRIM(COALESCE(SCODE, ''));
  V_BCODE = TRIM(COALESCE(BCODE, ''));
  V_TAX = IIF(TAX = 1, 1, 0);
  V_SGROUP = COALESCE(SGROUP, 0);
  V_ZENTAX = COALESCE(ZENTAX, 0);
  V_RUNNO = COALESCE(CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'SISAN_RUNNO') AS BIGINT), 0) + 1;
  V_SET = RDB$SET_CONTEXT('USER_TRANSACTION', 'SISAN_RUNNO', V_RUNNO);

-- The one pass over the journal: valid rows of the year, grouped by account,
-- period, tax kind and side. A group holds one side only, so its sums go to
-- the debit or the credit columns as a whole. Grouping by the side costs less
-- than choosing a column row by row. Each group's tax kind is looked up once,
-- after the grouping: tax of a sales or purchase kind, when tax is excluded,
-- is set apart for the consumption-tax accounts instead of being counted
-- with the group's account.
-- The whole company (no facility, department or facility group) has its own
-- statements without the restrictions: the engine would test them on every
-- journal row although they cannot fail, which made the pass about a sixth
-- slower (one million rows, two cores). With tax included the tax kind plays
-- no part, and the pass leaves it out: each column grouped by costs about a
-- tenth more per journal row.
  IF (V_SCODE = '' AND V_BCODE = '' AND V_SGROUP = 0 AND V_TAX = 0) THEN
    INSERT INTO SISAN_WORK (RUNNO, KCODE, ZANKBN, KIKAN, KARI, KASI)
    SELECT :V_RUNNO, G.KCODE, 0, G.KIKAN,
           IIF(G.TAISHAKU = 1, G.KIN + G.ZEI, 0),
           IIF(G.TAISHAKU = 2, G.KIN + G.ZEI, 0)
      FROM (SELECT S.KCODE, S.KIKAN, S.TAISHAKU,
                   SUM(S.KINGAKU) AS KIN, SUM(S.ZEIGAKU) AS ZEI
              FROM SIWAKE S
             WHERE S.DELFLG = 0
             GROUP BY S.KCODE, S.KIKAN, S.TAISHAKU) G;
  ELSE IF (V_SCODE = '' AND V_BCODE = '' AND V_SGROUP = 0) THEN
    INSERT INTO SISAN_WORK (RUNNO, KCODE, ZANKBN, KIKAN, URIKAI,
                            KARI, KASI, KARI_ZEI, KASI_ZEI)
    SELECT :V_RUNNO, G.KCODE, 0, G.KIKAN, COALESCE(Z.URIKAI, 0),
           IIF(G.TAISHAKU = 1, G.KIN + IIF(Z.URIKAI > 0, 0, G.ZEI), 0),
           IIF(G.TAISHAKU = 2, G.KIN + IIF(Z.URIKAI > 0, 0, G.ZEI), 0),
           IIF(G.TAISHAKU = 1 AND Z.URIKAI > 0, G.ZEI, 0),
           IIF(G.TAISHAKU = 2 AND Z.URIKAI > 0, G.ZEI, 0)
      FROM (SELECT S.KCODE, S.KIKAN, S.ZEIKBN, S.TAISHAKU,
                   SUM(S.KINGAKU) AS KIN, SUM(S.ZEIGAKU) AS ZEI
              FROM SIWAKE S
             WHERE S.DELFLG = 0
             GROUP BY S.KCODE, S.KIKAN, S.ZEIKBN, S.TAISHAKU) G
      LEFT JOIN ZEIKBNMST Z ON Z.ZEIKBN = G.ZEIKBN;
  ELSE
    INSERT INTO SISAN_WORK (RUNNO, KCODE, ZANKBN, KIKAN, URIKAI,
                            KARI, KASI, KARI_ZEI, KASI_ZEI)
    SELECT :V_RUNNO, G.KCODE, 0, G.KIKAN, IIF(:V_TAX = 1, COALESCE(Z.URIKAI, 0), 0),
           IIF(G.TAISHAKU = 1, G.KIN + IIF(:V_TAX = 1 AND Z.URIKAI > 0, 0, G.ZEI), 0),
           IIF(G.TAISHAKU = 2, G.KIN + IIF(:V_TAX = 1 AND Z.URIKAI > 0, 0, G.ZEI), 0),
           IIF(:V_TAX = 1 AND G.TAISHAKU = 1 AND Z.URIKAI > 0, G.ZEI, 0),
           IIF(:V_TAX = 1 AND G.TAISHAKU = 2 AND Z.URIKAI > 0, G.ZEI, 0)
      FROM (SELECT S.KCODE, S.KIKAN, S.ZEIKBN, S.TAISHAKU,
                   SUM(S.KINGAKU) AS KIN, SUM(S.ZEIGAKU) AS ZEI
              FROM SIWAKE S
             WHERE S.DELFLG = 0
               AND (:V_SCODE = '' OR S.SCODE = :V_SCODE)
               AND (:V_BCODE = '' OR S.BUMON = :V_BCODE)
               AND (:V_SGROUP = 0 OR EXISTS (SELECT 1 FROM SISETUMST F
                                              WHERE F.SCODE = S.SCODE AND F.SGROUP = :V_SGROUP))
             GROUP BY S.KCODE, S.KIKAN, S.ZEIKBN, S.TAISHAKU) G
      LEFT JOIN ZEIKBNMST Z ON Z.ZEIKBN = G.ZEIKBN;

  IF (V_TAX = 1) THEN
    EXECUTE PROCEDURE SP_ZEIGAKU_ADD (:V_RUNNO);

-- Movements kept as figures: the periods before the data begins always, the
-- previous year only when asked for.
  INSERT INTO SISAN_WORK (RUNNO, KCODE, ZANKBN, KIKAN, ZANKIN)
  SELECT :V_RUNNO, Z.KCODE, Z.ZANKBN, Z.KIKAN,
         SUM(IIF(:V_TAX = 1, Z.ZEINUKI, Z.ZEIKOMI))
    FROM KAKOZAN Z
   WHERE (Z.ZANKBN = 2 OR (Z.ZANKBN = 1 AND :V_ZENTAX > 0))
     AND (:V_SCODE = '' OR Z.SCODE = :V_SCODE)
     AND (:V_BCODE = '' OR Z.BUMON = :V_BCODE)
     AND (:V_SGROUP = 0 OR EXISTS (SELECT 1 FROM SISETUMST F
                                    WHERE F.SCODE = Z.SCODE AND F.SGROUP = :V_SGROUP))
   GROUP BY Z.KCODE, Z.ZANKBN, Z.KIKAN;

-- Opening balances and sub-account counts per account.
  INSERT INTO SISAN_WORK (RUNNO, KCODE, ZANKBN, KIKAN, KAISIZAN, KISHU0, KISHU1)
  SELECT :V_RUNNO, Z.KCODE, 3, 0, SUM(Z.KAISIZAN), SUM(Z.KISHU0), SUM(Z.KISHU1)
    FROM KAMOKUZAN Z
   WHERE (:V_SCODE = '' OR Z.SCODE = :V_SCODE)
     AND (:V_BCODE = '' OR Z.BUMON = :V_BCODE)
     AND (:V_SGROUP = 0 OR EXISTS (SELECT 1 FROM SISETUMST F
                                    WHERE F.SCODE = Z.SCODE AND F.SGROUP = :V_SGROUP))
   GROUP BY Z.KCODE;

  INSERT INTO SISAN_WORK (RUNNO, KCODE, ZANKBN, KIKAN, HOJCNT)
  SELECT :V_RUNNO, H.KCODE, 4, 0, COUNT(*)
    FROM HOJYOMST H
   GROUP BY H.KCODE;

-- The items and the work rows of their accounts are read side by side, both
-- in the order of the statement: one read of the work rows for all items
-- instead of statements per item.
  OPEN C_ROWS;
  FETCH C_ROWS INTO :V_ITEM, :V_NATURE, :V_ZANKBN, :V_KIKAN, :V_KARI, :V_KASI,
                    :V_ZANKIN, :V_KAISIZAN, :V_KISHU0, :V_KISHU1, :V_HOJCNT;
  IF (ROW_COUNT = 0) THEN
    V_ITEM = NULL;
  HCODE = '';
  HNAME = '';
  FOR SELECT E.REC, E.SUBREC, E.KGROUP, E.GROUPM2, E.GROUPM3, E.GROUPR1,
             E.GROUPR2, E.KNAME1, COUNT(K.KCODE), MIN(K.KCODE),
             SUM(IIF(K.TAISHAKU = 1, 1, 0)), SUM(IIF(K.TAISHAKU = 2, 1, 0)),
             SUM(IIF(K.TAISHAKU = 3, 1, 0)), SUM(IIF(K.TAISHAKU = 4, 1, 0))
        FROM EXTERKS E
        JOIN KAMOKUMST K ON K.EXT1_KS = E.REC
       WHERE K.USE <> 0
       GROUP BY E.KGROUP, E.SUBREC, E.REC, E.GROUPM2, E.GROUPM3, E.GROUPR1,
                E.GROUPR2, E.KNAME1
       ORDER BY E.KGROUP, E.SUBREC
        INTO :MSTREC, :SUBREC, :GROUPM1, :GROUPM2, :GROUPM3, :GROUPR1,
             :GROUPR2, :V_KNAME1, :V_KAMOKUCNT, :V_FIRSTKCODE,
             :V_SIDE1, :V_SIDE2, :V_SIDE3, :V_SIDE4
  DO
  BEGIN
    SELECT K.KCODE, K.USERCODE, K.KNAME
      FROM KAMOKUMST K
     WHERE K.KCODE = :V_FIRSTKCODE
      INTO :KCODE, :USERCODE, :KNAME;

-- The item's nature, from the accounts counted positively, else from the
-- deductions.
    IF (V_SIDE1 + V_SIDE3 > 0) THEN
    BEGIN
      V_DEBITS = V_SIDE1;
      V_CREDITS = V_SIDE3;
    END
    ELSE
    BEGIN
      V_DEBITS = V_SIDE4;
      V_CREDITS = V_SIDE2;
    END
    IF (V_CREDITS = 0) THEN
      V_KARIKATA = 1;
    ELSE IF (V_DEBITS = 0) THEN
      V_KARIKATA = 0;
    ELSE IF (GROUPM1 < '2000') THEN
      V_KARIKATA = 1;
    ELSE IF (GROUPM1 < '4000') THEN
      V_KARIKATA = 0;
    ELSE
      V_KARIKATA = IIF(V_DEBITS >= V_CREDITS, 1, 0);
    IF (V_SIDE1 + V_SIDE3 > 0) THEN
      TAISHAKU = IIF(V_KARIKATA = 1, 1, 3);
    ELSE
      TAISHAKU = IIF(V_KARIKATA = 1, 4, 2);

-- An own name counts when it holds more than half-width and full-width
-- spaces (the full-width space is Shift_JIS 8140).
    IF (REPLACE(V_KNAME1, _SJIS_0208 x'8140', '') <> '') THEN
      KNAME = V_KNAME1;
    IF (V_KAMOKUCNT > 1 OR REPLACE(V_KNAME1, _SJIS_0208 x'8140', '') <> '') THEN
    BEGIN
      KCODE = '-';
      USERCODE = '-';
    END
    BSPL = IIF(GROUPM1 < '4000', 'B', 'P');

    HOJCNT = 0; KAISIZAN = 0; KAR01 = 0; KAR02 = 0; KAR03 = 0; KAR04 = 0;
    KAR05 = 0; KAR06 = 0; KAR07 = 0; KAR08 = 0; KAR09 = 0; KAR10 = 0;
    KAR11 = 0; KAR12 = 0; KAR13 = 0; KAR14 = 0; KAR15 = 0; KAR16 = 0;
    KAS01 = 0; KAS02 = 0; KAS03 = 0; KAS04 = 0; KAS05 = 0; KAS06 = 0;
    KAS07 = 0; KAS08 = 0; KAS09 = 0; KAS10 = 0; KAS11 = 0; KAS12 = 0;
    KAS13 = 0; KAS14 = 0; KAS15 = 0; KAS16 = 0; KISHU0 = 0; KISHU1 = 0;
    ZANM00 = 0; ZANM01 = 0; ZANM02 = 0; ZANM03 = 0; ZANM04 = 0; ZANM05 = 0;
    ZANM06 = 0; ZANM07 = 0; ZANM08 = 0; ZANM09 = 0; ZANM10 = 0; ZANM11 = 0;
    ZANM12 = 0; ZANM13 = 0; ZANM14 = 0; ZANM15 = 0; ZANP01 = 0; ZANP02 = 0;
    ZANP03 = 0; ZANP04 = 0; ZANP05 = 0; ZANP06 = 0; ZANP07 = 0; ZANP08 = 0;
    ZANP09 = 0; ZANP10 = 0; ZANP11 = 0; ZANP12 = 0; ZANP13 = 0; ZANP14 = 0;
    ZANP15 = 0; ZANP16 = 0;

-- The rows of the item's accounts added into the columns: debits and credits
-- of the journal per period as they are; the balances of accounts of the
-- other nature (NATURE 1 debit, 0 credit) turned to the item's.
    WHILE (V_ITEM = MSTREC) DO
    BEGIN
      IF (V_ZANKBN = 0) THEN
      BEGIN
        IF (V_KIKAN = 1) THEN
        BEGIN
          KAR01 = KAR01 + V_KARI;
          KAS01 = KAS01 + V_KASI;
        END
        ELSE IF (V_KIKAN = 2) THEN
        BEGIN
          KAR02 = KAR02 + V_KARI;
          KAS02 = KAS02 + V_KASI;
        END
        ELSE IF (V_KIKAN = 3) THEN
        BEGIN
          KAR03 = KAR03 + V_KARI;
          KAS03 = KAS03 + V_KASI;
        END
        ELSE IF (V_KIKAN = 4) THEN
        BEGIN
          KAR04 = KAR04 + V_KARI;
          KAS04 = KAS04 + V_KASI;
        END
        ELSE IF (V_KIKAN = 5) THEN
        BEGIN
          KAR05 = KAR05 + V_KARI;
          KAS05 = KAS05 + V_KASI;
        END
        ELSE IF (V_KIKAN = 6) THEN
        BEGIN
          KAR06 = KAR06 + V_KARI;
          KAS06 = KAS06 + V_KASI;
        END
        ELSE IF (V_KIKAN = 7) THEN
        BEGIN
          KAR07 = KAR07 + V_KARI;
          KAS07 = KAS07 + V_KASI;
        END
        ELSE IF (V_KIKAN = 8) THEN
        BEGIN
          KAR08 = KAR08 + V_KARI;
          KAS08 = KAS08 + V_KASI;
        END
        ELSE IF (V_KIKAN = 9) THEN
        BEGIN
          KAR09 = KAR09 + V_KARI;
          KAS09 = KAS09 + V_KASI;
        END
        ELSE IF (V_KIKAN = 10) THEN
        BEGIN
          KAR10 = KAR10 + V_KARI;
          KAS10 = KAS10 + V_KASI;
        END
        ELSE IF (V_KIKAN = 11) THEN
        BEGIN
          KAR11 = KAR11 + V_KARI;
          KAS11 = KAS11 + V_KASI;
        END
        ELSE IF (V_KIKAN = 12) THEN
        BEGIN
          KAR12 = KAR12 + V_KARI;
          KAS12 = KAS12 + V_KASI;
        END
        ELSE IF (V_KIKAN = 13) THEN
        BEGIN
          KAR13 = KAR13 + V_KARI;
          KAS13 = KAS13 + V_KASI;
        END
        ELSE IF (V_KIKAN = 14) THEN
        BEGIN
          KAR14 = KAR14 + V_KARI;
          KAS14 = KAS14 + V_KASI;
        END
        ELSE IF (V_KIKAN = 15) THEN
        BEGIN
          KAR15 = KAR15 + V_KARI;
          KAS15 = KAS15 + V_KASI;
        END
        ELSE IF (V_KIKAN = 16) THEN
        BEGIN
          KAR16 = KAR16 + V_KARI;
          KAS16 = KAS16 + V_KASI;
        END
      END
      ELSE
      BEGIN
        V_TURN = IIF(V_NATURE = V_KARIKATA, 1, -1);
        IF (V_ZANKBN = 1) THEN
        BEGIN
          IF (V_KIKAN = 1) THEN
            ZANM15 = ZANM15 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 2) THEN
            ZANM14 = ZANM14 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 3) THEN
            ZANM13 = ZANM13 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 4) THEN
            ZANM12 = ZANM12 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 5) THEN
            ZANM11 = ZANM11 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 6) THEN
            ZANM10 = ZANM10 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 7) THEN
            ZANM09 = ZANM09 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 8) THEN
            ZANM08 = ZANM08 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 9) THEN
            ZANM07 = ZANM07 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 10) THEN
            ZANM06 = ZANM06 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 11) THEN
            ZANM05 = ZANM05 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 12) THEN
            ZANM04 = ZANM04 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 13) THEN
            ZANM03 = ZANM03 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 14) THEN
            ZANM02 = ZANM02 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 15) THEN
            ZANM01 = ZANM01 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 16) THEN
            ZANM00 = ZANM00 + V_TURN * V_ZANKIN;
        END
        ELSE IF (V_ZANKBN = 2) THEN
        BEGIN
          IF (V_KIKAN = 1) THEN
            ZANP01 = ZANP01 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 2) THEN
            ZANP02 = ZANP02 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 3) THEN
            ZANP03 = ZANP03 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 4) THEN
            ZANP04 = ZANP04 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 5) THEN
            ZANP05 = ZANP05 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 6) THEN
            ZANP06 = ZANP06 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 7) THEN
            ZANP07 = ZANP07 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 8) THEN
            ZANP08 = ZANP08 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 9) THEN
            ZANP09 = ZANP09 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 10) THEN
            ZANP10 = ZANP10 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 11) THEN
            ZANP11 = ZANP11 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 12) THEN
            ZANP12 = ZANP12 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 13) THEN
            ZANP13 = ZANP13 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 14) THEN
            ZANP14 = ZANP14 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 15) THEN
            ZANP15 = ZANP15 + V_TURN * V_ZANKIN;
          ELSE IF (V_KIKAN = 16) THEN
            ZANP16 = ZANP16 + V_TURN * V_ZANKIN;
        END
        ELSE IF (V_ZANKBN = 3) THEN
        BEGIN
          KAISIZAN = KAISIZAN + V_TURN * V_KAISIZAN;
          KISHU0 = KISHU0 + V_TURN * V_KISHU0;
          KISHU1 = KISHU1 + V_TURN * V_KISHU1;
        END
        ELSE IF (V_ZANKBN = 4) THEN
          HOJCNT = HOJCNT + V_HOJCNT;
      END
      FETCH C_ROWS INTO :V_ITEM, :V_NATURE, :V_ZANKBN, :V_KIKAN, :V_KARI, :V_KASI,
                        :V_ZANKIN, :V_KAISIZAN, :V_KISHU0, :V_KISHU1, :V_HOJCNT;
      IF (ROW_COUNT = 0) THEN
        V_ITEM = NULL;
    END

    SUSPEND;
  END
-- Every work row belongs to an item delivered above; a row left over means
-- the two reads disagreed on the order, and the figures would be wrong.
  IF (V_ITEM IS NOT NULL) THEN
    EXCEPTION E_SISAN_ORDER;
  CLOSE C_ROWS;

  DELETE FROM SISAN_WORK WHERE RUNNO = :V_RUNNO;
END^

-- Trial balance of the closing statements: the whole company, all
-- departments.
-- Arguments: TAX (0 with tax, 1 without tax), ZENTAX (above 0: previous-year
-- columns filled, otherwise 0).
-- Result: the columns of SP_SISANHYO_SYUKEI without GROUPM3, GROUPR1, GROUPR2.
CREATE PROCEDURE SP_SISANHYO_KESSAN (
  TAX INTEGER,
  ZENTAX INTEGER)
RETURNS (
  GROUPM1 VARCHAR(8),
  GROUPM2 VARCHAR(8),
  USERCODE VARCHAR(10),
  KCODE VARCHAR(10),
  KNAME VARCHAR(40),
  BSPL VARCHAR(1),
  TAISHAKU SMALLINT,
  HOJCNT INTEGER,
  MSTREC INTEGER,
  SUBREC INTEGER,
  KAISIZAN NUMERIC(18,4),
  KAR01 NUMERIC(18,4),
  KAR02 NUMERIC(18,4),
  KAR03 NUMERIC(18,4),
  KAR04 NUMERIC(18,4),
  KAR05 NUMERIC(18,4),
  KAR06 NUMERIC(18,4),
  KAR07 NUMERIC(18,4),
  KAR08 NUMERIC(18,4),
  KAR09 NUMERIC(18,4),
  KAR10 NUMERIC(18,4),
  KAR11 NUMERIC(18,4),
  KAR12 NUMERIC(18,4),
  KAR13 NUMERIC(18,4),
  KAR14 NUMERIC(18,4),
  KAR15 NUMERIC(18,4),
  KAR16 NUMERIC(18,4),
  KAS01 NUMERIC(18,4),
  KAS02 NUMERIC(18,4),
  KAS03 NUMERIC(18,4),
  KAS04 NUMERIC(18,4),
  KAS05 NUMERIC(18,4),
  KAS06 NUMERIC(18,4),
  KAS07 NUMERIC(18,4),
  KAS08 NUMERIC(18,4),
  KAS09 NUMERIC(18,4),
  KAS10 NUMERIC(18,4),
  KAS11 NUMERIC(18,4),
  KAS12 NUMERIC(18,4),
  KAS13 NUMERIC(18,4),
  KAS14 NUMERIC(18,4),
  KAS15 NUMERIC(18,4),
  KAS16 NUMERIC(18,4),
  KISHU0 NUMERIC(18,4),
  KISHU1 NUMERIC(18,4),
  ZANM00 NUMERIC(18,4),
  ZANM01 NUMERIC(18,4),
  ZANM02 NUMERIC(18,4),
  ZANM03 NUMERIC(18,4),
  ZANM04 NUMERIC(18,4),
  ZANM05 NUMERIC(18,4),
  ZANM06 NUMERIC(18,4),
  ZANM07 NUMERIC(18,4),
  ZANM08 NUMERIC(18,4),
  ZANM09 NUMERIC(18,4),
  ZANM10 NUMERIC(18,4),
  ZANM11 NUMERIC(18,4),
  ZANM12 NUMERIC(18,4),
  ZANM13 NUMERIC(18,4),
  ZANM14 NUMERIC(18,4),
  ZANM15 NUMERIC(18,4),
  ZANP01 NUMERIC(18,4),
  ZANP02 NUMERIC(18,4),
  ZANP03 NUMERIC(18,4),
  ZANP04 NUMERIC(18,4),
  ZANP05 NUMERIC(18,4),
  ZANP06 NUMERIC(18,4),
  ZANP07 NUMERIC(18,4),
  ZANP08 NUMERIC(18,4),
  ZANP09 NUMERIC(18,4),
  ZANP10 NUMERIC(18,4),
  ZANP11 NUMERIC(18,4),
  ZANP12 NUMERIC(18,4),
  ZANP13 NUMERIC(18,4),
  ZANP14 NUMERIC(18,4),
  ZANP15 NUMERIC(18,4),
  ZANP16 NUMERIC(18,4),
  HCODE VARCHAR(10),
  HNAME VARCHAR(40))
AS
BEGIN
  FOR SELECT GROUPM1, GROUPM2, USERCODE, KCODE, KNAME, BSPL, TAISHAKU,
             HOJCNT, MSTREC, SUBREC, KAISIZAN,
      KAR01, KAR02, KAR03, KAR04, KAR05, KAR06, KAR07, KAR08,
      KAR09, KAR10, KAR11, KAR12, KAR13, KAR14, KAR15, KAR16,
      KAS01, KAS02, KAS03, KAS04, KAS05, KAS06, KAS07, KAS08,
      KAS09, KAS10, KAS11, KAS12, KAS13, KAS14, KAS15, KAS16,
      ZANM00, ZANM01, ZANM02, ZANM03, ZANM04, ZANM05, ZANM06, ZANM07,
      ZANM08, ZANM09, ZANM10, ZANM11, ZANM12, ZANM13, ZANM14, ZANM15,
      ZANP01, ZANP02, ZANP03, ZANP04, ZANP05, ZANP06, ZANP07, ZANP08,
      ZANP09, ZANP10, ZANP11, ZANP12, ZANP13, ZANP14, ZANP15, ZANP16,
             KISHU0, KISHU1, HCODE, HNAME
        FROM SP_SISANHYO_SYUKEI ('', '', :TAX, 0, :ZENTAX)
        INTO :GROUPM1, :GROUPM2, :USERCODE, :KCODE, :KNAME, :BSPL, :TAISHAKU,
             :HOJCNT, :MSTREC, :SUBREC, :KAISIZAN,
      :KAR01, :KAR02, :KAR03, :KAR04, :KAR05, :KAR06, :KAR07, :KAR08,
      :KAR09, :KAR10, :KAR11, :KAR12, :KAR13, :KAR14, :KAR15, :KAR16,
      :KAS01, :KAS02, :KAS03, :KAS04, :KAS05, :KAS06, :KAS07, :KAS08,
      :KAS09, :KAS10, :KAS11, :KAS12, :KAS13, :KAS14, :KAS15, :KAS16,
      :ZANM00, :ZANM01, :ZANM02, :ZANM03, :ZANM04, :ZANM05, :ZANM06, :ZANM07,
      :ZANM08, :ZANM09, :ZANM10, :ZANM11, :ZANM12, :ZANM13, :ZANM14, :ZANM15,
      :ZANP01, :ZANP02, :ZANP03, :ZANP04, :ZANP05, :ZANP06, :ZANP07, :ZANP08,
      :ZANP09, :ZANP10, :ZANP11, :ZANP12, :ZANP13, :ZANP14, :ZANP15, :ZANP16,
             :KISHU0, :KISHU1, :HCODE, :HNAME
  DO
    SUSPEND;
END^

-- Trial balance of medical-corporation data for one facility, department or
-- facility group, or for the whole corporation with empty codes and group 0.
-- Arguments: SCODE, BCODE, TAX, SGROUP, ZENTAX as for SP_SISANHYO_SYUKEI.
-- Result: the columns of SP_SISANHYO_KESSAN plus GROUPM3, GROUPR1, GROUPR2.
CREATE PROCEDURE SP_SISETUHIKAKU_SISANHYO (
  SCODE VARCHAR(10),
  BCODE VARCHAR(10),
  TAX INTEGER,
  SGROUP INTEGER,
  ZENTAX INTEGER)
RETURNS (
  GROUPM1 VARCHAR(8),
  GROUPM2 VARCHAR(8),
  GROUPM3 VARCHAR(8),
  GROUPR1 VARCHAR(8),
  GROUPR2 VARCHAR(8),
  USERCODE VARCHAR(10),
  KCODE VARCHAR(10),
  KNAME VARCHAR(40),
  BSPL VARCHAR(1),
  TAISHAKU SMALLINT,
  HOJCNT INTEGER,
  MSTREC INTEGER,
  SUBREC INTEGER,
  KAISIZAN NUMERIC(18,4),
  KAR01 NUMERIC(18,4),
  KAR02 NUMERIC(18,4),
  KAR03 NUMERIC(18,4),
  KAR04 NUMERIC(18,4),
  KAR05 NUMERIC(18,4),
  KAR06 NUMERIC(18,4),
  KAR07 NUMERIC(18,4),
  KAR08 NUMERIC(18,4),
  KAR09 NUMERIC(18,4),
  KAR10 NUMERIC(18,4),
  KAR11 NUMERIC(18,4),
  KAR12 NUMERIC(18,4),
  KAR13 NUMERIC(18,4),
  KAR14 NUMERIC(18,4),
  KAR15 NUMERIC(18,4),
  KAR16 NUMERIC(18,4),
  KAS01 NUMERIC(18,4),
  KAS02 NUMERIC(18,4),
  KAS03 NUMERIC(18,4),
  KAS04 NUMERIC(18,4),
  KAS05 NUMERIC(18,4),
  KAS06 NUMERIC(18,4),
  KAS07 NUMERIC(18,4),
  KAS08 NUMERIC(18,4),
  KAS09 NUMERIC(18,4),
  KAS10 NUMERIC(18,4),
  KAS11 NUMERIC(18,4),
  KAS12 NUMERIC(18,4),
  KAS13 NUMERIC(18,4),
  KAS14 NUMERIC(18,4),
  KAS15 NUMERIC(18,4),
  KAS16 NUMERIC(18,4),
  KISHU0 NUMERIC(18,4),
  KISHU1 NUMERIC(18,4),
  ZANM00 NUMERIC(18,4),
  ZANM01 NUMERIC(18,4),
  ZANM02 NUMERIC(18,4),
  ZANM03 NUMERIC(18,4),
  ZANM04 NUMERIC(18,4),
  ZANM05 NUMERIC(18,4),
  ZANM06 NUMERIC(18,4),
  ZANM07 NUMERIC(18,4),
  ZANM08 NUMERIC(18,4),
  ZANM09 NUMERIC(18,4),
  ZANM10 NUMERIC(18,4),
  ZANM11 NUMERIC(18,4),
  ZANM12 NUMERIC(18,4),
  ZANM13 NUMERIC(18,4),
  ZANM14 NUMERIC(18,4),
  ZANM15 NUMERIC(18,4),
  ZANP01 NUMERIC(18,4),
  ZANP02 NUMERIC(18,4),
  ZANP03 NUMERIC(18,4),
  ZANP04 NUMERIC(18,4),
  ZANP05 NUMERIC(18,4),
  ZANP06 NUMERIC(18,4),
  ZANP07 NUMERIC(18,4),
  ZANP08 NUMERIC(18,4),
  ZANP09 NUMERIC(18,4),
  ZANP10 NUMERIC(18,4),
  ZANP11 NUMERIC(18,4),
  ZANP12 NUMERIC(18,4),
  ZANP13 NUMERIC(18,4),
  ZANP14 NUMERIC(18,4),
  ZANP15 NUMERIC(18,4),
  ZANP16 NUMERIC(18,4),
  HCODE VARCHAR(10),
  HNAME VARCHAR(40))
AS
BEGIN
  FOR SELECT GROUPM1, GROUPM2, GROUPM3, GROUPR1, GROUPR2, USERCODE, KCODE,
             KNAME, BSPL, TAISHAKU, HOJCNT, MSTREC, SUBREC, KAISIZAN,
      KAR01, KAR02, KAR03, KAR04, KAR05, KAR06, KAR07, KAR08,
      KAR09, KAR10, KAR11, KAR12, KAR13, KAR14, KAR15, KAR16,
      KAS01, KAS02, KAS03, KAS04, KAS05, KAS06, KAS07, KAS08,
      KAS09, KAS10, KAS11, KAS12, KAS13, KAS14, KAS15, KAS16,
      ZANM00, ZANM01, ZANM02, ZANM03, ZANM04, ZANM05, ZANM06, ZANM07,
      ZANM08, ZANM09, ZANM10, ZANM11, ZANM12, ZANM13, ZANM14, ZANM15,
      ZANP01, ZANP02, ZANP03, ZANP04, ZANP05, ZANP06, ZANP07, ZANP08,
      ZANP09, ZANP10, ZANP11, ZANP12, ZANP13, ZANP14, ZANP15, ZANP16,
             KISHU0, KISHU1, HCODE, HNAME
        FROM SP_SISANHYO_SYUKEI (:SCODE, :BCODE, :TAX, :SGROUP, :ZENTAX)
        INTO :GROUPM1, :GROUPM2, :GROUPM3, :GROUPR1, :GROUPR2, :USERCODE, :KCODE,
             :KNAME, :BSPL, :TAISHAKU, :HOJCNT, :MSTREC, :SUBREC, :KAISIZAN,
      :KAR01, :KAR02, :KAR03, :KAR04, :KAR05, :KAR06, :KAR07, :KAR08,
      :KAR09, :KAR10, :KAR11, :KAR12, :KAR13, :KAR14, :KAR15, :KAR16,
      :KAS01, :KAS02, :KAS03, :KAS04, :KAS05, :KAS06, :KAS07, :KAS08,
      :KAS09, :KAS10, :KAS11, :KAS12, :KAS13, :KAS14, :KAS15, :KAS16,
      :ZANM00, :ZANM01, :ZANM02, :ZANM03, :ZANM04, :ZANM05, :ZANM06, :ZANM07,
      :ZANM08, :ZANM09, :ZANM10, :ZANM11, :ZANM12, :ZANM13, :ZANM14, :ZANM15,
      :ZANP01, :ZANP02, :ZANP03, :ZANP04, :ZANP05, :ZANP06, :ZANP07, :ZANP08,
      :ZANP09, :ZANP10, :ZANP11, :ZANP12, :ZANP13, :ZANP14, :ZANP15, :ZANP16,
             :KISHU0, :KISHU1, :HCODE, :HNAME
  DO
    SUSPEND;
END^

SET TERM ; ^

COMMIT;


-- ----------------------------------------------------------------------------
-- Rows every data set has
-- ----------------------------------------------------------------------------

-- The whole-company facility row (link settings, journal count without facility).
INSERT INTO SISETUMST (SCODE, SNAME, MB_JIGYOU, SGROUP, SIWAKECOUNT)
VALUES (' ', '', 0, 0, 0);

-- The database version this schema stands for.
INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2) VALUES (1, 8, 0, 0);

COMMIT;


-- ----------------------------------------------------------------------------
-- Rights
-- ----------------------------------------------------------------------------
-- Every program of the installation connects with one shared database user,
-- which need not be the user that created the database. The rights are
-- therefore granted to PUBLIC.

GRANT ALL ON ACCDEF1 TO PUBLIC;
GRANT ALL ON ACCDEF2 TO PUBLIC;
GRANT ALL ON ACCVERSION TO PUBLIC;
GRANT ALL ON ACCREG TO PUBLIC;
GRANT ALL ON SISETREG TO PUBLIC;
GRANT ALL ON MSD_HOUKOKU TO PUBLIC;
GRANT ALL ON TUSIN_ID TO PUBLIC;
GRANT ALL ON OPINF TO PUBLIC;
GRANT ALL ON SISETUMST TO PUBLIC;
GRANT ALL ON BUMONMST TO PUBLIC;
GRANT ALL ON OPLICENSE TO PUBLIC;
GRANT ALL ON OPDEFSISETU TO PUBLIC;
GRANT ALL ON EXTERKS TO PUBLIC;
GRANT ALL ON KAMOKUMST TO PUBLIC;
GRANT ALL ON HOJYOMST TO PUBLIC;
GRANT ALL ON ACCTOTALNAME TO PUBLIC;
GRANT ALL ON ZEIKBNMST TO PUBLIC;
GRANT ALL ON SIWAKE TO PUBLIC;
GRANT ALL ON KAMOKUZAN TO PUBLIC;
GRANT ALL ON KAKOZAN TO PUBLIC;
GRANT ALL ON KES_HENDOUKEISAN TO PUBLIC;
GRANT ALL ON KES_HENDOUKAMOKU TO PUBLIC;
GRANT ALL ON KESSAN_CHUKIHYO_RENDO TO PUBLIC;
GRANT ALL ON SISAN_WORK TO PUBLIC;
GRANT USAGE ON SEQUENCE GEN_SIWAKE_REC TO PUBLIC;
GRANT USAGE ON SEQUENCE GEN_SIWAKE_DENNO TO PUBLIC;
GRANT USAGE ON EXCEPTION E_SISAN_ZEIKAMOKU TO PUBLIC;
GRANT USAGE ON EXCEPTION E_SISAN_ORDER TO PUBLIC;
GRANT EXECUTE ON PROCEDURE SP_ZEIGAKU_ADD TO PUBLIC;
GRANT EXECUTE ON PROCEDURE SP_SISANHYO_SYUKEI TO PUBLIC;
GRANT EXECUTE ON PROCEDURE SP_SISANHYO_KESSAN TO PUBLIC;
GRANT EXECUTE ON PROCEDURE SP_SISETUHIKAKU_SISANHYO TO PUBLIC;

COMMIT;
