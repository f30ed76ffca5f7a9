#pragma once
// Accounting databases for tests: user and system databases made from the schema scripts in sql/ with the
// embedded engine, and a fixture that gives each test its own tree, settings and recorded message boxes
// and puts the program's state back afterwards.
#include "db/FbDatabase.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace shosei::test {

// A user database (the schema of user.sql) or a system database (system.sql) at `path`, its folder made.
// Each script runs once for the test program; every call copies the database it made.
void MakeUserDatabase(const std::string& path);
void MakeSystemDatabase(const std::string& path);

// The database user of the tests' databases and installations (rendo makes them with it).
inline constexpr char kDbUser[] = "ORVEN";
inline constexpr char kDbPassword[] = "tulvim";
// Connects to the database file as that user, with the programs' character set.
void OpenAsDbUser(TFbDatabase& db, const std::string& path);

// The operators a system database lists as logged on: on an open connection, or on the file opened
// as the database user for this one question.
int LoggedOnOperators(TFbDatabase& systemDb);
int LoggedOnOperators(const std::string& systemDatabase);

// Runs the statements in order, in one transaction of their own, on an open connection.
void Exec(TFbDatabase& db, std::initializer_list<std::string> statements);
// The same on a database file connected to as the database user.
void ExecOn(const std::string& path, std::initializer_list<std::string> statements);

class AccountingDbTest : public ::testing::Test {
protected:
    // The tree becomes the environment, the settings are saved and message boxes are recorded.
    void SetUp() override;
    // The database module and the open data set's information go, the error reporter forgets its state,
    // and the default message service and the saved settings come back.
    void TearDown() override;

    // The embedded engine as the database user, with the log folder (made) in the tree.
    TAppSettings& UseEmbeddedEngine();
    // A user database made from the schema in the tree's "data" folder, and the module connected to it
    // by that folder (the settings name none).
    void OpenUserData();
    // A system database in the tree's "sys" folder and a user database in "data/0001", both named by the
    // settings, and the module connected to both, with the data set's information still to be read.
    void OpenSystemAndUserData();

    // The texts of the message boxes shown so far.
    std::vector<std::string> BoxTexts() const;

    TempTree tree;
    TAppSettings saved;
    TMessageRecorder* recorder = nullptr;
};

} // namespace shosei::test
