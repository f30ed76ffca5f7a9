// One operator at the lock column of the data selection, as a program of its own, so that a test can
// put two operators on two "computers" at the same row at once.
//
//   data_lock_clicker HOST SYSDIR FOLDER GROUP OPERATOR GATE
//
// Lists the data list as the dialog does, then waits until the file GATE exists (the test creates it
// when every clicker has listed), then clicks the lock column of the row of FOLDER. The boxes shown go
// to standard error; standard output gets "DATALOCK=<n>", the row's lock as the click left it.
// Exit code 0 after the click, 2 when the list could not be read or the row was not found (then it
// does not wait for the gate).
#include "dataselect/DataInfomation.h"
#include "dataselect/DataLock.h"
#include "dataselect/DataSentakuList.h"
#include "dataselect/DataSentakuRows.h"
#include "db/DM.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

using namespace shosei;

int main(int argc, char** argv) {
    if (argc != 7) {
        std::cerr << "usage: data_lock_clicker HOST SYSDIR FOLDER GROUP OPERATOR GATE\n";
        return 2;
    }
    TAppSettings& s = AppSettings();
    s.connectionKind = kConnectServer;
    s.hostName = argv[1];
    s.systemFolder = argv[2];
    const std::string folder = argv[3];
    s.groupId = std::stoi(argv[4]);
    s.opNumber = std::stoi(argv[5]);
    s.opCode = s.groupId * 10000 + s.opNumber;
    s.dbUser = "ORVEN";
    s.dbPassword = "tulvim";
    const std::string gate = argv[6];

    // The test waits for this mark before it opens the gate, also when the listing failed.
    const std::string listed = JoinPath(ExtractFileDir(gate), "listed-" + std::to_string(s.opNumber));
    CreateDM();
    TDataSentakuListCtl list;
    list.connectionKind = kConnectServer;
    TDataListRec* row = nullptr;
    if (DM().fnAccDefConnected(s.hostName, true) && list.Execute(false, 1, false))
        for (auto& r : list.DataList())
            if (SentakuFolderOf(r.Rec) == folder) row = &r.Rec;
    WriteFileAtomic(listed, row == nullptr ? "failed" : "");
    if (row == nullptr) return 2;
    while (!FileExists(gate))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    TDataInfomation info;
    info.connectionKind = kConnectServer;
    ToggleDataLock(list, info, *row);
    std::cout << "DATALOCK=" << row->DATALOCK << "\n";
    DestroyDM();
    return 0;
}
