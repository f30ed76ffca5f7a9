#include "db/ErrorReport.h"

#include "core/Cp932.h"
#include "db/StopSignals.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>
#include <vector>

namespace shosei {
namespace {

constexpr const char* kLogBaseName = "ErrFbAccess";

constexpr int64_t kInternalConsistencyCheck = 335544333;
constexpr int64_t kNetworkError = 335544721;

constexpr const char* kEndingNotice = "\r\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。（[OK]"
                                      "後、何回かメッセージが表示される場合があります）"
                                      "\rアプリケーションが終了しましたら再起動して下さい。\r";
constexpr const char* kConnectionLost =
    "何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が切断されました。";
constexpr const char* kLocalNote = "\r※注意 共有サーバーのデータ利用時は自動保管されません。\r";

struct TReporterState {
    TFbErrorContext context;
    bool fatal = false;
};

TReporterState& State() {
    static TReporterState state;
    return state;
}

// The values of the context. A hook that fails must not keep the error from being reported: its text
// is left empty, its answer is false.
std::string Text(const std::function<std::string()>& source) {
    try {
        return source ? source() : std::string();
    } catch (...) {
        return {};
    }
}
bool Ask(const std::function<bool()>& source) {
    try {
        return source ? source() : false;
    } catch (...) {
        return false;
    }
}

// The computer as the logs name it. Under SBC many users share one computer, so the user is named.
std::string ReportComputerName() {
    return WorkplaceName();
}

// The local time as "YYYY/MM/DD hh:nn:ss".
std::string NowText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buf[32];
    size_t n = std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &local);
    return std::string(buf, n);
}

// Splits a text into lines at CR LF, CR or LF; a final line break does not start another line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    bool pending = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            lines.push_back(std::move(current));
            current.clear();
            pending = false;
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += ch;
            pending = true;
        }
    }
    if (pending) lines.push_back(std::move(current));
    return lines;
}

// Replaces bytes that are not well-formed UTF-8 with U+FFFD, so that a garbled message still reaches the
// log.
std::string ValidUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        size_t len = byte < 0x80           ? 1
                     : (byte >> 5) == 0x6  ? 2
                     : (byte >> 4) == 0xE  ? 3
                     : (byte >> 3) == 0x1E ? 4
                                           : 0;
        bool ok = len > 0 && i + len <= text.size();
        for (size_t k = 1; ok && k < len; ++k)
            ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (ok && len > 1) {
            try {
                Utf8ToCodePoints(std::string_view(text).substr(i, len)); // overlong forms, surrogates
            } catch (const ECp932Error&) {
                ok = false;
            }
        }
        if (ok) {
            out.append(text, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// The bytes of a log file: CP932, every line ended by CR LF (line breaks inside a line, as in the
// multi-line messages of the server, become CR LF too). A character CP932 cannot hold is written as
// "[U+XXXX]" so that nothing of the error is lost without a trace.
std::string LogBytes(const std::vector<std::string>& lines) {
    std::string utf8;
    for (const std::string& line : lines) {
        if (line.find_first_of("\r\n") == std::string::npos) {
            utf8 += line + "\r\n";
            continue;
        }
        for (const std::string& part : SplitLines(line))
            utf8 += part + "\r\n";
    }
    return ToCp932(ValidUtf8(utf8), [](char32_t cp) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "[U+%04X]", static_cast<unsigned>(cp) & 0x1FFFFFu);
        return std::string(buf);
    });
}

void AppendToFile(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw EFileError("ファイルを開けません: " + path + " (" + std::strerror(errno) + ")");
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            throw EFileError("ファイルに書き込めません: " + path + " (" + std::strerror(saved) + ")");
        }
        written += static_cast<size_t>(n);
    }
    if (::close(fd) != 0)
        throw EFileError("ファイルに書き込めません: " + path + " (" + std::strerror(errno) + ")");
}

// Appends the lines to the log file and makes them the whole content of the text file. Both are tried;
// returns the failures, empty when both were written.
std::string WriteLogPair(const std::string& folder, const std::string& logName, const std::string& textName,
                         const std::vector<std::string>& lines) {
    if (folder.empty()) return "ログの保存先フォルダが決まっていません。";
    std::string failures;
    auto attempt = [&](auto&& write) {
        try {
            write();
        } catch (const std::exception& e) {
            if (!failures.empty()) failures += "\r";
            failures += e.what();
        }
    };
    std::string bytes;
    attempt([&] { bytes = LogBytes(lines); });
    if (!failures.empty()) return failures;
    attempt([&] { AppendToFile(JoinPath(folder, logName), bytes); });
    attempt([&] { WriteFileAtomic(JoinPath(folder, textName), bytes); });
    return failures;
}

std::string LogFailureNote(const std::string& failures) {
    return "エラーログを書き込めませんでした。\r" + failures;
}

void TellLogFailure(const std::string& failures) {
    std::string text = LogFailureNote(failures);
    for (char& ch : text)
        if (ch == '\r') ch = '\n';
    std::cerr << text << std::endl;
}

std::string WithLocalNote(std::string message) {
    if (AppSettings().connectionKind == 0) message += kLocalNote;
    return message;
}

void Terminate() {
    const TFbErrorContext& context = State().context;
    if (context.terminateApplication)
        context.terminateApplication();
    else
        RequestApplicationQuit();
}

void ReportConnectionLost() {
    State().fatal = true;
    MessageDlg(WithLocalNote(std::string(kConnectionLost) + kEndingNotice), TMsgDlgType::Error,
               {TMsgDlgBtn::OK});
    Terminate();
}

// Force-closes a connection; a failing attempt is ignored and tried again, at most five times in all.
// True when the connection is closed afterwards.
bool ForceClosed(const std::function<bool()>& isOpen, const std::function<void()>& forceClose) {
    for (int attempt = 0; attempt < 5 && Ask(isOpen); ++attempt) {
        try {
            if (forceClose) forceClose();
        } catch (...) {
        }
    }
    return !Ask(isOpen);
}

// After a lost network connection: closes and reopens the system database, then the user database.
// Each connection that can't be restored shows the ending message once more.
void Reconnect() {
    const TFbErrorContext context = State().context; // the hooks may report errors themselves
    bool lost =
        !ForceClosed(context.systemDbOpen, context.forceCloseSystemDb) || !Ask(context.reconnectSystemDb);
    if (lost) ReportConnectionLost();

    bool userClosed = ForceClosed(context.userDbOpen, context.forceCloseUserDb);
    if (Ask(context.userDbHasParams)) {
        if (!userClosed || !Ask(context.reconnectUserDb)) lost = true;
    }
    if (lost) ReportConnectionLost();
}

} // namespace

void SetFbErrorContext(TFbErrorContext context) {
    State().context = std::move(context);
}

bool FbErrorFatal() {
    return State().fatal;
}

void ResetFbErrorReporterForTest() {
    State().fatal = false;
    State().context = TFbErrorContext{};
}

void RequestApplicationQuit() {
    if (StopSignalsInstalled()) {
        RequestOrderlyStop();
        return;
    }
    std::exit(2);
}

void ReportFbError(const EFbError& error, const std::string& tag, const std::string& message,
                   bool reconnect) {
    if (State().fatal) return;
    try {
        const TFbErrorContext& context = State().context;
        const TAppSettings& settings = AppSettings();
        const int64_t code = error.ErrorCode();
        const std::string explanation = GetFbErrorText(code, error.SqlCode());

        // Who and where: time, computer, operator, serial, program version, database, data version.
        // What: the failing operation, status code, SQL code, explanation and the error's own text.
        std::vector<std::string> lines{
            NowText() + "," + ReportComputerName() + "," + std::to_string(settings.opCode) +
                ",Serial=" + Text(context.serial) + ",AppVer=" + Text(context.programVersion) +
                ",DBName=" + settings.hostName + ":" + Text(context.userDatabaseName) +
                ",DataVer=" + Text(context.dataVersion),
            "Error=" + tag + " [" + std::to_string(code) + "] (" + std::to_string(error.SqlCode()) + ") " +
                explanation + "," + error.what(),
        };
        std::string logFailures = WriteLogPair(settings.logFolder, std::string(kLogBaseName) + ".log",
                                               std::string(kLogBaseName) + ".txt", lines);
        if (!logFailures.empty()) TellLogFailure(logFailures);

        bool fatal = false;
        std::string shown = message;
        if (code == kInternalConsistencyCheck) {
            fatal = true;
            shown = explanation + kEndingNotice;
        } else if (code == kNetworkError) {
            shown.clear();
        }

        if (fatal) {
            State().fatal = true;
            MessageDlg(WithLocalNote(shown), TMsgDlgType::Error, {TMsgDlgBtn::OK});
            Terminate();
            return;
        }
        if (!shown.empty()) {
            std::string detail =
                "IBXエラーコード:" + std::to_string(code) + "\r" + error.what() + "\r" + explanation;
            if (!logFailures.empty()) detail += "\r\r" + LogFailureNote(logFailures);
            ShowErrorDetail(shown, detail, TMsgDlgType::Error);
        }
        if (reconnect && code == kNetworkError) Reconnect();
    } catch (const std::exception& e) {
        std::cerr << "ReportFbError: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "ReportFbError: unknown failure" << std::endl;
    }
}

void ReportFbError(const std::exception& error, const std::string& tag, const std::string& message,
                   bool reconnect) {
    if (const auto* fbError = dynamic_cast<const EFbError*>(&error)) {
        ReportFbError(*fbError, tag, message, reconnect);
        return;
    }
    if (State().fatal) return;
    try {
        ShowErrorDetail(message, error.what(), TMsgDlgType::Error);
    } catch (const std::exception& e) {
        std::cerr << "ReportFbError: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "ReportFbError: unknown failure" << std::endl;
    }
}

void ReportFbErrorDetail(const EFbError& error, const std::string& context) {
    if (State().fatal) return;
    try {
        const TFbErrorContext& hooks = State().context;
        const TAppSettings& settings = AppSettings();
        const std::string text = context + "\r\n" + "ErrCode<" + std::to_string(error.ErrorCode()) +
                                 ">  SQLCODE<" + std::to_string(error.SqlCode()) + ">" + "\r\n" +
                                 error.what() + "\r\r\n" +
                                 GetFbErrorText(error.ErrorCode(), error.SqlCode()) + "\r\n";
        MessageDlg(text, TMsgDlgType::Error, {TMsgDlgBtn::OK});

        std::vector<std::string> lines = SplitLines(text);
        lines.push_back("PG_VERSION[" + Text(hooks.programVersion) + "]");
        lines.push_back("DB_VERSION[" + Text(hooks.dataVersion) + "]");
        lines.push_back("Serial[" + Text(hooks.serial) + "]");
        lines.push_back("Server[" + settings.hostName + "]");
        lines.push_back("DatabaseName[" + Text(hooks.userDatabaseName) + "]");
        lines.push_back(NowText());
        lines.push_back(ReportComputerName());
        lines.push_back(std::to_string(settings.opCode));

        // The report goes to the installation's log folder beside the access log: the folder above the
        // program folder is the program's own tree (a build folder, a system folder), not a place for logs.
        std::string failures = WriteLogPair(settings.logFolder, "FB_ERROR.LOG", "FB_ERROR.TXT", lines);
        if (!failures.empty()) TellLogFailure(failures);
    } catch (const std::exception& e) {
        std::cerr << "ReportFbErrorDetail: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "ReportFbErrorDetail: unknown failure" << std::endl;
    }
}

void ShowErrorDetail(const std::string& message, const std::string& detail, TMsgDlgType type) {
    if (message.empty() && detail.empty()) return;
    std::string text = message;
    if (!detail.empty()) text += "\r\r[詳細情報]\r" + detail;
    MessageDlg(text, type, {TMsgDlgBtn::OK});
}

void ShowCommaMessage(const std::string& text, TMsgDlgType type) {
    constexpr int kMaxParts = 51;
    std::string rest = text.substr(0, text.find("//"));
    std::string shown;
    for (int part = 1;; ++part) {
        size_t comma = part < kMaxParts ? rest.find(',') : std::string::npos;
        shown += rest.substr(0, comma);
        shown += "\r";
        if (comma == std::string::npos) break;
        rest.erase(0, comma + 1);
    }
    MessageDlg(shown, type, {TMsgDlgBtn::OK});
}

} // namespace shosei
