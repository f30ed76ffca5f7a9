// Holds a data set's user database open as another program on another computer would, so that a test
// can ask the state of the data set while it is held.
//
//   data_set_holder read|work HOST SYSDIR FOLDER GATE
//
// read: attaches the user database as a status read of the data selection does, only to read it;
// work: opens the data set as the wizard and `rendo export` open the chosen one.
// Then writes the mark "<folder of GATE>/held-<mode>" and keeps the database open until the file GATE
// exists, or until the program that started it has ended. Exit code 0; 2 when the database could not
// be opened (the mark then says "failed").
#include "dataselect/DataConnect.h"
#include "db/DM.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

using namespace shosei;

int main(int argc, char** argv) {
    const std::string mode = argc == 6 ? argv[1] : "";
    if (mode != "read" && mode != "work") {
        std::cerr << "usage: data_set_holder read|work HOST SYSDIR FOLDER GATE\n";
        return 2;
    }
    TAppSettings& s = AppSettings();
    s.connectionKind = kConnectServer;
    s.hostName = argv[2];
    s.systemFolder = argv[3];
    const std::string folder = argv[4];
    const std::string gate = argv[5];
    s.groupId = 1;
    s.opNumber = 14;
    s.opCode = s.groupId * 10000 + s.opNumber;
    s.dbUser = "ORVEN";
    s.dbPassword = "tulvim";
    const pid_t parent = ::getppid();

    CreateDM();
    TDM& dm = DM();
    if (mode == "read") {
        dm.fnAccDatConnectedToRead(s.hostName, folder);
    } else {
        std::string dataVersion;
        ConnectDataSet(folder, "", dataVersion); // a data set it may not use stays open all the same
    }
    const bool held = dm.IBDatabaseDAT.Connected();
    WriteFileAtomic(JoinPath(ExtractFileDir(gate), "held-" + mode), held ? "" : "failed");
    if (!held) return 2;
    while (!FileExists(gate) && ::getppid() == parent)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    dm.fnAccDatDisconnect(folder, false, false);
    DestroyDM();
    return 0;
}
