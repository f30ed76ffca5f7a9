// The access layer against a real Firebird server on 127.0.0.1 started by the test.
#include "db/FbDatabase.h"
#include "db/FbQuery.h"
#include "db/FbServices.h"
#include "platform/Paths.h"
#include "support/FbTestServer.h"
#include "support/TempTree.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace shosei {

// One database is reached over TCP, listed and validated through the services manager, and then
// refused a login, in that order: the listing checks need the connection open and then closed.
TEST(FbServer, RemoteDatabaseServicesAndValidation) {
    test::TempTree tree;
    test::FbTestServer server(tree.Path(), "ORVEN", "tulvim");
    const std::string path = tree.Sub("data/qvacc.fdb");
    // CreateDatabase is given a path under data, so that directory has to exist before it.
    ForceDirectories(tree.Sub("data"));

    TFbDatabase db;
    db.CreateDatabase(server.Host() + ":" + path, "ORVEN", "tulvim");
    {
        TFbTransaction tr(db);
        tr.StartTransaction();
        TFbQuery q(tr);
        // The attachment's own monitoring row shows that the connection went over TCP and runs as
        // the user it was created with.
        q.SetSQL("SELECT MON$REMOTE_PROTOCOL AS PROTO, CURRENT_USER AS WHO FROM MON$ATTACHMENTS "
                 "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        q.Open();
        EXPECT_EQ(q.FieldByName("PROTO").AsString().substr(0, 3), "TCP");
        EXPECT_EQ(q.FieldByName("WHO").AsString(), "ORVEN");
        tr.Commit();
    }

    // The services log in as SYSDBA with the server's password, not as the database user.
    TFbServices services;
    services.ServerName = server.Host();
    services.UserName = "SYSDBA";
    services.Password = test::FbTestServer::SysdbaPassword();
    auto attached = services.AttachedDatabases();
    EXPECT_NE(std::find(attached.begin(), attached.end(), path), attached.end());
    db.Close();
    // The list is fetched again after the database closed and the services detached, so the path
    // is expected to be gone from it.
    services.Detach();
    attached = services.AttachedDatabases();
    EXPECT_EQ(std::find(attached.begin(), attached.end(), path), attached.end());

    // The check accepts only a report whose lines are all blank or whitespace, so any text in it
    // fails the test.
    auto report = services.ValidateDatabase(path);
    EXPECT_TRUE(std::all_of(report.begin(), report.end(), [](const std::string& l) {
        return l.find_first_not_of(" \t\r") == std::string::npos;
    }));

    TFbDatabase wrongPassword;
    wrongPassword.DatabaseName = server.Host() + ":" + path;
    wrongPassword.Params = {"user_name=ORVEN", "password=wrong", "lc_ctype=SJIS_0208"};
    try {
        wrongPassword.Open();
        FAIL() << "wrong password accepted";
    } catch (const EFbError& e) {
        EXPECT_EQ(e.ErrorCode(), 335544472); // login refused
        // The message must not contain the password text given in Params.
        EXPECT_EQ(std::string(e.what()).find("wrong"), std::string::npos);
    }
}

} // namespace shosei
