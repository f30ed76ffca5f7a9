#!/usr/bin/env bash
# Builds the system database and a user database from sql/system.sql and
# sql/user.sql in a temporary folder with the embedded Firebird engine, then
#   - prepares every statement the program sends to them (statements_*.sql),
#   - runs the procedures on known data and compares the results
#     (check_system.sql, check_user.sql).
# Exits with 0 when everything matches, 1 otherwise.
#
#   sql/check/run_checks.sh            the checks
#   sql/check/run_checks.sh --bench N  the checks, then the trial balance timed
#                                      on a journal of N rows (two per entry)
#   sql/check/run_checks.sh --keep     keep the temporary folder for a look
#
# Environment: ISQL (default isql-fb), FIREBIRD_LOCK (default a private folder
# inside the temporary folder), TMPDIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
sqldir=$(cd "$here/.." && pwd)
isql=${ISQL:-isql-fb}
bench_rows=0
keep=0

while [ $# -gt 0 ]; do
    case "$1" in
        --bench) bench_rows=${2:?--bench needs a row count}; shift 2 ;;
        --keep) keep=1; shift ;;
        *) echo "usage: $0 [--bench ROWS] [--keep]" >&2; exit 2 ;;
    esac
done
case "$bench_rows" in
    ''|*[!0-9]*) echo "--bench needs a whole number" >&2; exit 2 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/shosei-sqlcheck.XXXXXX")
if [ "$keep" -eq 1 ]; then
    echo "work folder: $work"
else
    trap 'rm -rf "$work"' EXIT
fi
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-$work/lock}
mkdir -p "$FIREBIRD_LOCK"

failed=0

# isql on a database, failing on the first error; prints the output
# (without the blanks isql pads columns with) when it fails or names failures.
run_isql() { # label database script
    local label=$1 db=$2 script=$3 out rc
    set +e
    out=$("$isql" -b -q -user SYSDBA -ch SJIS_0208 -i "$script" "$db" 2>&1)
    rc=$?
    set -e
    if [ $rc -ne 0 ] || grep -q 'FAIL:' <<<"$out"; then
        echo "FAILED: $label"
        sed -e 's/[[:space:]]*$//' -e '/^$/d' <<<"$out" | grep -v '^=*$' | sed 's/^/  /'
        failed=1
        return 1
    fi
    echo "ok: $label"
}

create_db() { # path
    "$isql" -q -user SYSDBA <<EOF
CREATE DATABASE '$1' DEFAULT CHARACTER SET SJIS_0208;
EOF
}

sysdb=$work/qvaccdef.fdb
userdb=$work/qvacc.fdb
create_db "$sysdb"
create_db "$userdb"

if run_isql "system schema" "$sysdb" "$sqldir/system.sql"; then
    run_isql "system statements" "$sysdb" "$here/statements_system.sql" || true
    run_isql "system procedures" "$sysdb" "$here/check_system.sql" || true
fi
if run_isql "user schema" "$userdb" "$sqldir/user.sql"; then
    run_isql "user statements" "$userdb" "$here/statements_user.sql" || true
    run_isql "user trial balance" "$userdb" "$here/check_user.sql" || true
fi

if [ "$failed" -eq 0 ] && [ "$bench_rows" -gt 0 ]; then
    benchdb=$work/bench.fdb
    create_db "$benchdb"
    "$isql" -b -q -user SYSDBA -ch SJIS_0208 -i "$sqldir/user.sql" "$benchdb"
    entries=$(( (bench_rows + 1) / 2 ))
    echo "bench: writing $entries entries ($((entries * 2)) journal rows)"
    start=$(date +%s)
    "$isql" -b -q -user SYSDBA -ch SJIS_0208 "$benchdb" <<EOF
-- 300 statement items with one account each (100 assets, 60 liabilities and
-- net assets, 40 sales, 100 costs), the two consumption-tax accounts among
-- them, a sales and a purchase tax kind.
INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES (_SJIS_0208 x'89BC8EF38FC194EF90C5', 'A2150');
INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES (_SJIS_0208 x'89BC95A58FC194EF90C5', 'A1350');
INSERT INTO ZEIKBNMST (ZEIKBN, ZNAME, ZEIRITU, URIKAI) VALUES (10, 'sales', 10, 1);
INSERT INTO ZEIKBNMST (ZEIKBN, ZNAME, ZEIRITU, URIKAI) VALUES (20, 'purchases', 10, 2);
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 0;
  DECLARE N INTEGER;
  DECLARE G INTEGER;
BEGIN
  WHILE (I < 300) DO
  BEGIN
    N = I / 10;
    G = IIF(N < 10, 1000 + N * 100,
        IIF(N < 16, 2000 + (N - 10) * 100,
        IIF(N < 20, 4000 + (N - 16) * 100, 5000 + (N - 20) * 100)));
    INSERT INTO EXTERKS (REC, KGROUP, SUBREC) VALUES (:I + 1, :G, MOD(:I, 10) + 1);
    INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME, EXT1_KS, TAISHAKU)
    VALUES ('A' || (:G + MOD(:I, 10) * 10), :I + 100, 'account ' || :I, :I + 1,
            IIF(:N < 10 OR :N >= 20, 1, 3));
    I = I + 1;
  END
END^
-- Entries: sales on account or in cash with output tax, purchases and costs
-- with input tax, transfers without tax, spread over the 16 periods.
EXECUTE BLOCK AS
  DECLARE I INTEGER = 0;
  DECLARE DR VARCHAR(10);
  DECLARE CR VARCHAR(10);
  DECLARE P SMALLINT;
  DECLARE A NUMERIC(18,4);
  DECLARE T NUMERIC(18,4);
  DECLARE K SMALLINT;
BEGIN
  WHILE (I < $entries) DO
  BEGIN
    P = MOD(I, 16) + 1;
    A = MOD(I * 37, 100000) + 100;
    T = A / 10;
    K = MOD(I, 3);
    IF (K = 0) THEN
    BEGIN
      DR = 'A' || (1000 + MOD(I, 10) * 10);
      CR = 'A' || (4000 + MOD(I / 10, 4) * 100 + MOD(I, 10) * 10);
      INSERT INTO SIWAKE (DENNO, TAISHAKU, SDATE, KIKAN, KCODE, R_KCODE, KINGAKU)
      VALUES (:I, 1, DATE '2024-04-01' + MOD(:I, 365), :P, :DR, :CR, :A + :T);
      INSERT INTO SIWAKE (DENNO, TAISHAKU, SDATE, KIKAN, KCODE, R_KCODE, KINGAKU, ZEIGAKU, ZEIKBN)
      VALUES (:I, 2, DATE '2024-04-01' + MOD(:I, 365), :P, :CR, :DR, :A, :T, 10);
    END
    ELSE IF (K = 1) THEN
    BEGIN
      DR = 'A' || (5000 + MOD(I / 10, 10) * 100 + MOD(I, 10) * 10);
      CR = 'A' || (2000 + MOD(I, 10) * 10);
      INSERT INTO SIWAKE (DENNO, TAISHAKU, SDATE, KIKAN, KCODE, R_KCODE, KINGAKU, ZEIGAKU, ZEIKBN)
      VALUES (:I, 1, DATE '2024-04-01' + MOD(:I, 365), :P, :DR, :CR, :A, :T, 20);
      INSERT INTO SIWAKE (DENNO, TAISHAKU, SDATE, KIKAN, KCODE, R_KCODE, KINGAKU)
      VALUES (:I, 2, DATE '2024-04-01' + MOD(:I, 365), :P, :CR, :DR, :A + :T);
    END
    ELSE
    BEGIN
      DR = 'A' || (1100 + MOD(I / 10, 9) * 100 + MOD(I, 10) * 10);
      CR = 'A' || (1000 + MOD(I, 10) * 10);
      INSERT INTO SIWAKE (DENNO, TAISHAKU, SDATE, KIKAN, KCODE, R_KCODE, KINGAKU)
      VALUES (:I, 1, DATE '2024-04-01' + MOD(:I, 365), :P, :DR, :CR, :A);
      INSERT INTO SIWAKE (DENNO, TAISHAKU, SDATE, KIKAN, KCODE, R_KCODE, KINGAKU)
      VALUES (:I, 2, DATE '2024-04-01' + MOD(:I, 365), :P, :CR, :DR, :A);
    END
    I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
EOF
    echo "bench: written in $(( $(date +%s) - start )) s"
    for tax in 0 1; do
        out=$("$isql" -b -q -user SYSDBA -ch SJIS_0208 "$benchdb" <<EOF 2>&1
SET STATS ON;
SELECT COUNT(*) AS ITEMS,
       SUM(KAR01 + KAR02 + KAR03 + KAR04 + KAR05 + KAR06 + KAR07 + KAR08
         + KAR09 + KAR10 + KAR11 + KAR12 + KAR13 + KAR14 + KAR15 + KAR16)
     - SUM(KAS01 + KAS02 + KAS03 + KAS04 + KAS05 + KAS06 + KAS07 + KAS08
         + KAS09 + KAS10 + KAS11 + KAS12 + KAS13 + KAS14 + KAS15 + KAS16) AS DEBIT_MINUS_CREDIT
  FROM SP_SISANHYO_KESSAN($tax, -1);
EOF
)
        items=$(awk '/^ *[0-9]+ +-?[0-9.]+ *$/ {print $1}' <<<"$out")
        diff=$(awk '/^ *[0-9]+ +-?[0-9.]+ *$/ {print $2}' <<<"$out")
        elapsed=$(awk -F'= ' '/Elapsed time/ {print $2}' <<<"$out")
        echo "bench: SP_SISANHYO_KESSAN($tax, -1): $items items, debit-credit $diff, $elapsed"
        if [ "$items" != "300" ] || [ "$diff" != "0.0000" ]; then
            echo "FAILED: bench trial balance does not balance"
            sed 's/^/  /' <<<"$out"
            failed=1
        fi
    done
fi

if [ "$failed" -ne 0 ]; then
    echo "sql checks FAILED"
    exit 1
fi
echo "sql checks passed"
