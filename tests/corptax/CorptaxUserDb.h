#pragma once
// A user database made from the real schema in a temporary tree, connected through the database
// module, with message boxes recorded and the private temporary folder inside the tree.
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/SqlScript.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <variant>

namespace shosei::test {

class CorptaxUserDb : public ::testing::Test {
protected:
    void SetUp() override {
        tree.UseAsEnvironment();
        saved = AppSettings();
        AppSettings().connectionKind = 0;
        AppSettings().dbUser = "ORVEN";
        AppSettings().logFolder = tree.Sub("log");
        AppSettings().temporaryFolder = tree.Sub("temp");
        ForceDirectories(tree.Sub("data"));
        ForceDirectories(tree.Sub("temp"));
        ForceDirectories(tree.Sub("log"));
        std::string script;
        ASSERT_TRUE(ReadWholeFile(SHOSEI_SQL_DIR "/user.sql", script));
        TFbDatabase db;
        db.CreateDatabase(tree.Sub("data/qvacc.fdb"), "ORVEN", "");
        RunSqlScript(db, script);
        db.Close();
        auto recorder = std::make_unique<TMessageRecorder>();
        boxes = recorder.get();
        SetMessageService(std::move(recorder));
        CreateDM();
        ASSERT_TRUE(DM().fnAccDatConnected("", tree.Sub("data"), false));
    }
    void TearDown() override {
        DestroyDM();
        ResetFbErrorReporterForTest();
        SetMessageService(nullptr);
        AppSettings() = saved;
    }

    using TSqlValue = std::variant<int64_t, std::string>;
    // Runs one statement with positional values for :P1, :P2, ... in its own transaction.
    void Exec(const std::string& sql, std::initializer_list<TSqlValue> values = {}) {
        TFbTransaction& tr = DM().IBTransactionDAT;
        InTransaction(tr, [&] {
            TFbQuery q(tr);
            q.SetSQL(sql);
            int n = 0;
            for (const TSqlValue& value : values) {
                TFbParam& p = q.ParamByName("P" + std::to_string(++n));
                if (const auto* i = std::get_if<int64_t>(&value))
                    p.SetInteger(*i);
                else
                    p.SetString(std::get<std::string>(value));
            }
            q.ExecSQL();
        });
    }

    TempTree tree;
    TAppSettings saved;
    TMessageRecorder* boxes = nullptr;
};

} // namespace shosei::test
