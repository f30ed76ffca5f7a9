// The data selection dialog with thousands of data sets: fills the data list of an installation made by
// "rendo init" with N named rows, logs on as the demo operator and measures, over R runs each, the
// time from creating the dialog to a shown, filled grid; a re-sort by a column; and one keystroke of the
// search by code until its row is selected. Prints the median and the worst run of each in ms.
//
//   bench_data_selection [--sets N] [--reps R] [--server]
//                                    (environment: an installation's env.sh, offscreen Qt)
// With --server the operator logs on as a client of a server installation (SERVER kind): the list is
// read through the installation's Firebird server.
#include "dataselect/DataSentakuRows.h"
#include "dataselect/Logon.h"
#include "dataselect/ServerSettings.h"
#include "dataselect/ui/DataSentakuBox.h"
#include "dataselect/ui/DataSentakuModel.h"
#include "db/DM.h"
#include "db/FbQuery.h"
#include "forms/SyoriRegistry.h"
#include "platform/AppFolders.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace shosei;

namespace {

const char* kWizardParams = "SyoriType=3\rJyokenSet=1\rDataType=-13\rCodeType=0\rDataVerMajor=8\rFormStyle=2";

// N named rows in the group's data list: slots 1..N, a mix of corporations, medical corporations and
// individuals, codes in a shuffled order so that sorting by code has work to do.
void FillDataList(int count) {
    TDM& dm = DM();
    InTransaction(dm.IBTransactionDEF, [&] {
        TFbQuery q(dm.IBTransactionDEF);
        q.SetSQL("DELETE FROM DATALIST WHERE GROUPID=:GROUPID");
        q.ParamByName("GROUPID").SetInteger(AppSettings().groupId);
        q.ExecSQL();
        q.SetSQL(
            "INSERT INTO DATALIST (GROUPID, REC, DATACODE, ENTTEXT, SHOUGOU, NENDO, KISHU, KIMATU, PASNAME, "
            "DATATYPE, CODETYPE, VER_MAJOR, VER_MINOR1, VER_MINOR2, VER_TEXT, GASSAN) VALUES (:GROUPID, "
            ":REC, "
            ":DATACODE, :ENTTEXT, :SHOUGOU, :NENDO, :KISHU, :KIMATU, :PASNAME, :DATATYPE, 1, 8, :MINOR, 0, "
            "'8.x', 0)");
        for (int rec = 1; rec <= count; ++rec) {
            const int shuffled = static_cast<int>((static_cast<long long>(rec) * 7919) % 100003);
            char code[16], name[64], folder[32];
            std::snprintf(code, sizeof code, "C%05d", shuffled % 100000);
            std::snprintf(name, sizeof name, "ベンチ商事%05d 第%d期", rec, rec % 40 + 1);
            std::snprintf(folder, sizeof folder, "%.4d", rec);
            q.ParamByName("GROUPID").SetInteger(AppSettings().groupId);
            q.ParamByName("REC").SetInteger(rec);
            q.ParamByName("DATACODE").SetString(code);
            q.ParamByName("ENTTEXT").SetString(name);
            q.ParamByName("SHOUGOU").SetString(name);
            q.ParamByName("NENDO").SetInteger(rec % 40 + 1);
            q.ParamByName("KISHU").SetDate(TDate(2000 + rec % 25, rec % 12 + 1, 1));
            q.ParamByName("KIMATU").SetDate(TDate(2001 + rec % 25, rec % 12 + 1, 1));
            // The data folders of a server installation are the server's, below its system folder.
            const std::string base = AppSettings().connectionKind == kConnectLocal
                                         ? JoinPath(AppSettings().appDataFolder, "data")
                                         : AppSettings().systemFolder;
            q.ParamByName("PASNAME").SetString(JoinPath(base, folder));
            q.ParamByName("DATATYPE").SetInteger(rec % 10 == 0 ? 2 : rec % 7 == 0 ? 3 : 1);
            q.ParamByName("MINOR").SetInteger(rec % 3);
            q.ExecSQL();
        }
    });
}

void SendKey(QWidget* to, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &press);
}

struct TFigures {
    std::vector<double> ms;
    void Add(const QElapsedTimer& t) { ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6); }
    void Print(const char* what) {
        std::sort(ms.begin(), ms.end());
        std::printf("%-36s median %7.1f ms   worst %7.1f ms   (%zu runs)\n", what, ms[ms.size() / 2],
                    ms.back(), ms.size());
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int count = 5000, reps = 7;
    bool server = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--server") == 0) server = true;
        if (i + 1 < argc && std::strcmp(argv[i], "--sets") == 0) count = std::atoi(argv[++i]);
        if (i + 1 < argc && std::strcmp(argv[i], "--reps") == 0) reps = std::atoi(argv[++i]);
    }
    SetMessageService(std::make_unique<TMessageRecorder>());
    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    if (ReadAppInfo(JoinPath(programFolder, "AppInfo.ini"), ProductInfo()) != 1) {
        std::fprintf(stderr, "AppInfo.ini can't be read\n");
        return 2;
    }
    InitFolderSettings(programFolder);
    LoadStartupConnectionSettings();
    CreateDM();
    TLogonInput logon;
    logon.clientServer = server;
    logon.code = "10";
    logon.password = "demo";
    if (RunLogon(logon) != TLogonOutcome::Accepted || !DM().fnGetSysDef()) {
        std::fprintf(stderr,
                     "the demo operator can't log on (an installation made by rendo init is needed)\n");
        return 2;
    }
    FillDataList(count);
    std::printf("data sets in the list: %d (%s)\n", count,
                server ? ("through the server " + AppSettings().hostName).c_str() : "embedded engine");

    TFigures open, sortYear, sortCode, search;
    int shown = 0;
    for (int rep = 0; rep < reps + 1; ++rep) { // the first run warms the caches and is not counted
        QElapsedTimer t;
        t.start();
        auto* box = new TDataSentakuBox;
        box->SetParams(SplitParamLines(kWizardParams));
        box->LoadList();
        box->show();
        QApplication::processEvents();
        box->Grid()->viewport()->repaint();
        if (rep > 0) open.Add(t);
        shown = box->Model()->rowCount();

        t.restart();
        box->SortByColumn(colNendo);
        box->Grid()->viewport()->repaint();
        if (rep > 0) sortYear.Add(t);

        t.restart();
        box->SortByColumn(colCode);
        box->Grid()->viewport()->repaint();
        if (rep > 0) sortCode.Add(t);

        // One keystroke of the search, and its timer made to fire at once.
        t.restart();
        SendKey(box->Grid(), Qt::Key_C, "c");
        box->SearchTimer().start(0);
        while (box->SearchLabel()->isVisible())
            QApplication::processEvents();
        box->Grid()->viewport()->repaint();
        if (rep > 0) search.Add(t);

        box->setAttribute(Qt::WA_DeleteOnClose, false);
        box->done(mrCancel);
        delete box;
    }
    std::printf("rows shown under the wizard's conditions: %d\n", shown);
    open.Print("open until the grid is filled");
    sortYear.Print("re-sort by fiscal year");
    sortCode.Print("re-sort by code");
    search.Print("one search keystroke");
    DM().DeleteLogonInfo();
    return 0;
}
