/*
 * Runs Firebird service-manager actions through the classic ISC calls: it builds service parameter
 * blocks byte by byte, attaches lazily and keeps one handle in service_ until Detach or
 * destruction. Each action goes through Start, which attaches if needed, then polls the service's
 * text output on the same handle. Backup and restore judge success from that text, because the
 * service status stays clean on their own failures. Validation and the database list return what
 * the server reports without that check.
 */
#include "db/FbServices.h"

#include "core/Cp932.h"
#include "db/FbApi.h"
#include "db/FbDatabase.h"

#include <ibase.h>

#include <algorithm>

namespace shosei {
namespace {

// Reads a little-endian two-byte length from a reply, e.g. bytes 0x05 0x01 give 261.
uint16_t Read16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Appends tag, length and value. The wide form writes a two-byte little-endian length, used for
// paths in action blocks; the narrow form writes one byte, used for the attach block. A
// 300-character user name in narrow form gets length 255 and only its first 255 characters, so the
// length byte matches the bytes sent.
void AddString(std::string& spb, char tag, const std::string& value, bool wideLength) {
    spb += tag;
    if (wideLength) {
        spb += static_cast<char>(value.size() & 0xFF);
        spb += static_cast<char>((value.size() >> 8) & 0xFF);
    } else {
        spb += static_cast<char>(std::min<size_t>(value.size(), 255));
    }
    spb += value.substr(0, wideLength ? 65535 : 255);
}

// Tag followed by the value as four little-endian bytes, e.g. 4096 gives 00 10 00 00.
void AddInt(std::string& spb, char tag, uint32_t value) {
    spb += tag;
    for (int i = 0; i < 4; ++i)
        spb += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// fb_interpret advances `vector` through the status one message per call; the messages are joined
// with newlines. The numeric code is taken only when the vector starts with isc_arg_gds, otherwise
// it is 0.
EFbError ErrorOf(const ISC_STATUS* status) {
    char text[2048] = {};
    std::string message;
    const ISC_STATUS* vector = status;
    while (fb_interpret(text, sizeof text, &vector) > 0) {
        if (!message.empty()) message += "\n";
        message += text;
    }
    const int64_t code = status[0] == isc_arg_gds ? static_cast<int64_t>(status[1]) : 0;
    return EFbError(message, code, static_cast<int>(isc_sqlcode(status)));
}

} // namespace

TFbServices::~TFbServices() {
    Detach();
}

void TFbServices::Attach() {
    // Repeated calls reuse the open handle, which lets every action call this first.
    if (service_) return;
    fbapi::PrepareEnvironment();
    std::string spb;
    spb += static_cast<char>(isc_spb_version);
    spb += static_cast<char>(isc_spb_current_version);
    AddString(spb, isc_spb_user_name, UserName, false);
    if (!Password.empty()) AddString(spb, isc_spb_password, Password, false);
    // With no server name the local service manager is used; "db1/3050" becomes
    // "db1/3050:service_mgr".
    const std::string name = ServerName.empty() ? "service_mgr" : ServerName + ":service_mgr";
    ISC_STATUS_ARRAY status{};
    isc_svc_handle handle = 0;
    if (isc_service_attach(status, 0, name.c_str(), &handle, static_cast<unsigned short>(spb.size()),
                           spb.data()))
        throw ErrorOf(status);
    // Set only after a successful attach, so a failed attach leaves the object detached.
    service_ = handle;
}

// The detach status is not checked. Clearing service_ makes later calls and the destructor do
// nothing.
void TFbServices::Detach() {
    if (!service_) return;
    ISC_STATUS_ARRAY status{};
    isc_svc_handle handle = service_;
    isc_service_detach(status, &handle);
    service_ = 0;
}

// The reply must start with the item tag. After it come entries: database names with two-byte
// lengths, and attachment or database counts whose four-byte values are skipped. An unknown tag
// stops the parse rather than misreading the rest.
std::vector<std::string> TFbServices::AttachedDatabases() {
    Attach();
    char items[] = {isc_info_svc_svr_db_info};
    std::vector<char> buffer(65536);
    ISC_STATUS_ARRAY status{};
    isc_svc_handle handle = service_;
    if (isc_service_query(status, &handle, nullptr, 0, nullptr, sizeof items, items,
                          static_cast<unsigned short>(buffer.size() - 1), buffer.data()))
        throw ErrorOf(status);
    std::vector<std::string> names;
    const auto* p = reinterpret_cast<const unsigned char*>(buffer.data());
    const unsigned char* end = p + buffer.size();
    if (*p++ != isc_info_svc_svr_db_info) return names;
    while (p < end && *p != isc_info_flag_end && *p != isc_info_end) {
        const unsigned char tag = *p++;
        if (tag == isc_spb_dbname) {
            const uint16_t len = Read16(p);
            p += 2;
            names.emplace_back(reinterpret_cast<const char*>(p), len);
            p += len;
        } else if (tag == isc_spb_num_att || tag == isc_spb_num_db) {
            p += 4;
        } else {
            break;
        }
    }
    return names;
}

// Uses the handle of the action just started and does not attach. Each query returns one line with
// a two-byte length, and an empty reply ends the output. Lines are converted from CP932, and a
// line that fails conversion is kept as received. When `log` is given, lines go straight into it,
// so the caller keeps partial output if a query throws.
std::vector<std::string> TFbServices::ReadLines(std::vector<std::string>* log) {
    std::vector<std::string> local;
    std::vector<std::string>& lines = log ? *log : local;
    char items[] = {isc_info_svc_line};
    std::vector<char> buffer(16384);
    for (;;) {
        ISC_STATUS_ARRAY status{};
        isc_svc_handle handle = service_;
        if (isc_service_query(status, &handle, nullptr, 0, nullptr, sizeof items, items,
                              static_cast<unsigned short>(buffer.size() - 1), buffer.data()))
            throw ErrorOf(status);
        const auto* p = reinterpret_cast<const unsigned char*>(buffer.data());
        if (*p++ != isc_info_svc_line) break;
        const uint16_t len = Read16(p);
        p += 2;
        if (len == 0) break; // the service has nothing more to say
        std::string line(reinterpret_cast<const char*>(p), len);
        try {
            lines.push_back(FromCp932(line));
        } catch (const std::exception&) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> TFbServices::ReadToolLines(std::vector<std::string>* log, const char* completion) {
    std::vector<std::string> local;
    std::vector<std::string>& lines = log ? *log : local;
    ReadLines(&lines);
    // The backup and restore tell a failure of their own (a backup file cut short, a page they cannot
    // read) only in their output, as lines "gbak: ERROR:..." before they give up; the service's status
    // stays clean then.
    std::string errors;
    // Every line holding either failure marker is collected, and together they become one error
    // with SQL code -901.
    for (const std::string& line : lines)
        if (line.find("ERROR:") != std::string::npos ||
            line.find("Exiting before completion") != std::string::npos)
            errors += (errors.empty() ? "" : "\n") + line;
    if (!errors.empty()) throw EFbError(errors, isc_random, -901);
    // Some failures leave no error line at all (a backup file that ends early makes the restore wait for
    // a next volume and stop): only the tool's closing line tells that it went through to the end.
    const bool completed = std::any_of(lines.begin(), lines.end(), [completion](const std::string& line) {
        return line.find(completion) != std::string::npos;
    });
    // The message says the work did not finish, with the last output line appended when there is
    // one.
    if (!completed)
        throw EFbError("処理が最後まで終わりませんでした。" +
                           (lines.empty() ? std::string() : "(最後の出力: " + lines.back() + ")"),
                       isc_random, -901);
    return lines;
}

// Output of the started action must be drained with ReadLines on this same handle before another
// action starts.
void TFbServices::Start(const std::string& spb) {
    Attach();
    ISC_STATUS_ARRAY status{};
    isc_svc_handle handle = service_;
    if (isc_service_start(status, &handle, nullptr, static_cast<unsigned short>(spb.size()), spb.data()))
        throw ErrorOf(status);
}

std::vector<std::string> TFbServices::BackupDatabase(const std::string& database,
                                                     const std::string& backupFile,
                                                     std::vector<std::string>* log) {
    // A path on another computer is resolved there; only a file of this computer is looked at here.
    if (ServerName.empty()) CheckLocalDatabasePath(database);
    std::string spb;
    spb += static_cast<char>(isc_action_svc_backup);
    AddString(spb, isc_spb_dbname, database, true);
    AddString(spb, isc_spb_bkp_file, backupFile, true);
    // Verbose output is required: ReadToolLines looks in it for the completion line and the error
    // lines.
    spb += static_cast<char>(isc_spb_verbose);
    AddInt(spb, isc_spb_options, isc_spb_bkp_no_garbage_collect);
    Start(spb);
    // gbak's closing line, whose absence marks an unfinished backup.
    return ReadToolLines(log, "closing file, committing, and finishing");
}

std::vector<std::string> TFbServices::RestoreDatabase(const std::string& backupFile,
                                                      const std::string& database, bool replace,
                                                      std::vector<std::string>* log) {
    // A path on another computer is resolved there; only a file of this computer is looked at here.
    if (ServerName.empty()) CheckLocalDatabasePath(database);
    std::string spb;
    spb += static_cast<char>(isc_action_svc_restore);
    AddString(spb, isc_spb_bkp_file, backupFile, true);
    AddString(spb, isc_spb_dbname, database, true);
    // Restore sets 4096 page buffers and a 16384-byte page size. It either replaces an existing
    // database or creates a new one, depending on `replace`.
    AddInt(spb, isc_spb_res_buffers, 4096);
    AddInt(spb, isc_spb_res_page_size, 16384);
    spb += static_cast<char>(isc_spb_verbose);
    AddInt(spb, isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
    Start(spb);
    return ReadToolLines(log, "finishing, closing, and going home");
}

std::vector<std::string> TFbServices::ValidateDatabase(const std::string& path) {
    // A path on another computer is resolved there; only a file of this computer is looked at here.
    if (ServerName.empty()) CheckLocalDatabasePath(path);
    std::string spb;
    spb += static_cast<char>(isc_action_svc_repair);
    AddString(spb, isc_spb_dbname, path, true);
    // Validation output is returned as is, with no completion or error-line check.
    AddInt(spb, isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full | isc_spb_rpr_ignore_checksum);
    Start(spb);
    return ReadLines();
}

} // namespace shosei
