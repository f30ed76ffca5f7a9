/*
 * Builds accounting databases for tests and provides the AccountingDbTest fixture. Each schema
 * script is run once into a template database kept in its own temporary tree, and MakeUserDatabase
 * and MakeSystemDatabase copy that file wherever a test needs it. Other helpers open a database as
 * the test DB user, run statements in one committed transaction and count LOGONUSERLIST rows.
 * SetUp points the environment at the fixture's tree, saves the settings and installs a message
 * recorder. TearDown destroys the DM, resets error reporting and the message service, and restores
 * the settings and the global account records.
 */
#include "support/AccountingDbFixture.h"

#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/SqlScript.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace shosei::test {
namespace {

// Taken when the program starts: once a test has pointed TEMP into its own tree, a new temporary
// folder would land there and go with that tree.
const std::string kTemplateParent = std::filesystem::temp_directory_path().string();

// The database one schema script makes, made in a tree of its own that lasts as long as the program.
class TSchemaTemplate {
public:
    // The script is read from SHOSEI_SQL_DIR. A read failure throws before any database is
    // created.
    explicit TSchemaTemplate(const std::string& script)
        : tree_(kTemplateParent), path_(tree_.Sub("schema.fdb")) {
        std::string text;
        if (!ReadWholeFile(std::string(SHOSEI_SQL_DIR) + "/" + script, text))
            throw std::runtime_error("the schema script " + script + " can't be read");
        TFbDatabase db;
        // The database is created with an empty password.
        db.CreateDatabase(path_, kDbUser, "");
        RunSqlScript(db, text);
        db.Close();
    }

    // Parent folders are created first. copy_file without options throws if the target already
    // exists, so each path can be made only once.
    void CopyTo(const std::string& path) const {
        ForceDirectories(ExtractFileDir(path));
        std::filesystem::copy_file(path_, path);
    }

private:
    TempTree tree_;
    std::string path_;
};

} // namespace

void MakeUserDatabase(const std::string& path) {
    // A function-local static is built on the first call and shared by every later test. If its
    // constructor throws, the next call tries again.
    static const TSchemaTemplate user("user.sql");
    user.CopyTo(path);
}

void MakeSystemDatabase(const std::string& path) {
    static const TSchemaTemplate system("system.sql");
    system.CopyTo(path);
}

// All statements run in one transaction, and it is committed only after the last one. A throwing
// ExecSQL leaves Commit unreached.
void Exec(TFbDatabase& db, std::initializer_list<std::string> statements) {
    TFbTransaction tr(db);
    tr.StartTransaction();
    for (const std::string& sql : statements) {
        TFbQuery q(tr);
        q.SetSQL(sql);
        q.ExecSQL();
    }
    tr.Commit();
}

void OpenAsDbUser(TFbDatabase& db, const std::string& path) {
    db.DatabaseName = path;
    db.Params = {std::string("user_name=") + kDbUser, std::string("password=") + kDbPassword,
                 "lc_ctype=SJIS_0208"};
    db.Open();
}

int LoggedOnOperators(TFbDatabase& systemDb) {
    TFbTransaction tr(systemDb);
    tr.StartTransaction();
    TFbQuery q(tr);
    q.SetSQL("SELECT COUNT(*) AS N FROM LOGONUSERLIST");
    q.Open();
    // The count comes from the column aliased N in the query.
    const int count = q.FieldByName("N").AsInteger();
    q.Close();
    tr.Commit();
    return count;
}

// Opens its own connection and closes it again, so the caller needs none.
int LoggedOnOperators(const std::string& systemDatabase) {
    TFbDatabase db;
    OpenAsDbUser(db, systemDatabase);
    const int count = LoggedOnOperators(db);
    db.Close();
    return count;
}

void ExecOn(const std::string& path, std::initializer_list<std::string> statements) {
    TFbDatabase db;
    OpenAsDbUser(db, path);
    Exec(db, statements);
}

void AccountingDbTest::SetUp() {
    tree.UseAsEnvironment();
    // This copy is written back in TearDown.
    saved = AppSettings();
    auto owned = std::make_unique<TMessageRecorder>();
    // The raw pointer stays valid while the service owns the recorder, that is, until TearDown
    // installs nullptr. The service SetMessageService returns here is discarded.
    recorder = owned.get();
    SetMessageService(std::move(owned));
}

void AccountingDbTest::TearDown() {
    DestroyDM();
    ResetFbErrorReporterForTest();
    SetMessageService(nullptr);
    AppSettings() = saved;
    AccInfo() = TAccInfo{};
    SysDef() = TSysDefRec{};
}

TAppSettings& AccountingDbTest::UseEmbeddedEngine() {
    TAppSettings& s = AppSettings();
    s.connectionKind = 0;
    s.hostName = "";
    s.dbUser = kDbUser;
    s.dbPassword = kDbPassword;
    // The log folder is created so it exists before any database work.
    s.logFolder = tree.Sub("log");
    ForceDirectories(s.logFolder);
    return s;
}

void AccountingDbTest::OpenUserData() {
    MakeUserDatabase(tree.Sub("data/qvacc.fdb"));
    CreateDM();
    ASSERT_TRUE(DM().fnAccDatConnected("", tree.Sub("data"), false));
}

void AccountingDbTest::OpenSystemAndUserData() {
    TAppSettings& s = AppSettings();
    s.systemFolder = tree.Sub("sys");
    s.userDataFolder = tree.Sub("data/0001");
    MakeSystemDatabase(JoinPath(s.systemFolder, TDM::kSystemDbFile));
    MakeUserDatabase(JoinPath(s.userDataFolder, TDM::kUserDbFile));
    // The global records are cleared before CreateDM, so the DM starts from blank records.
    AccInfo() = TAccInfo{};
    SysDef() = TSysDefRec{};
    CreateDM();
    // The system database is connected before the user data.
    ASSERT_TRUE(DM().fnAccDefConnected("", true));
    ASSERT_TRUE(DM().fnAccDatConnected("", "", false));
}

// The texts come back in the order the boxes were recorded.
std::vector<std::string> AccountingDbTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const TMessageBox& box : recorder->Boxes())
        texts.push_back(box.text);
    return texts;
}

} // namespace shosei::test
