#pragma once
// A user database made from the real schema in a temporary tree, connected through the database
// module, with message boxes recorded and the private temporary folder inside the tree.
#include "corptax/LinkSettings.h"
#include "db/DM.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"

#include <initializer_list>
#include <string>
#include <variant>

namespace shosei::test {

class CorptaxUserDb : public AccountingDbTest {
protected:
    void SetUp() override {
        AccountingDbTest::SetUp();
        UseEmbeddedEngine().temporaryFolder = tree.Sub("temp");
        ASSERT_NO_FATAL_FAILURE(OpenUserData());
    }

    // The process's working file of the link settings, as a path inside the tree.
    static std::string WorkingFile() { return "temp/" + ExtractFileName(SsRendoIniFileName()); }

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
};

} // namespace shosei::test
