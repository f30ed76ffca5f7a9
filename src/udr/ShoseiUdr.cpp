// The server's file procedures as a UDR module, loaded by the server's "udr_engine" plugin from its
// plugins/udr folder and declared in the system database as
//
//   FILEOPERATION(MODE, FILEPATH1, FILEPATH2) RETURNS (WBOOL)   external name 'shosei_udr!fileoperation'
//   DIRECTORYTEST(MODE, FILEPATH1) RETURNS (WBOOL)              external name 'shosei_udr!directorytest'
//   LONGTOSHORTFILENAME(LONGNAME) RETURNS (SHORTNAME)           external name
//   'shosei_udr!longtoshortfilename'
//
// Each answers one row. WBOOL is 1 when the operation was done (or the tested thing is there), 0 when it
// was not or the path was refused. A missing or broken data-root configuration is raised as an error, so
// that a client never takes "the server can't say" for "no". Nothing that goes wrong here may take the
// server down: every failure becomes an answer or an error of the statement.
#include "udr/DataRoots.h"
#include "udr/FileOperations.h"

// Failures inside the module are C++ exceptions that the engine turns into statement errors.
#define FB_UDR_STATUS_TYPE ::Firebird::ThrowStatusWrapper
#include <firebird/UdrCppEngine.h>

#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

// Parameters are declared in UTF8, the encoding of file names on this system; the server converts the
// client's text to it.
constexpr unsigned kUtf8 = 4;
constexpr unsigned kPathChars = 1024;
constexpr unsigned kModeChars = 16;

template <typename VarChar> std::string Text(const VarChar& value, bool isNull) {
    return isNull ? std::string() : std::string(value.str, value.length);
}

[[noreturn]] void RaiseError(Firebird::ThrowStatusWrapper* status, const std::string& text) {
    const ISC_STATUS vector[] = {isc_arg_gds, isc_random, isc_arg_string,
                                 reinterpret_cast<ISC_STATUS>(text.c_str()), isc_arg_end};
    throw Firebird::FbException(status, vector);
}

std::vector<std::string> UsableRoots(Firebird::ThrowStatusWrapper* status) {
    shosei::udr::TDataRoots roots = shosei::udr::LoadDataRoots();
    if (!roots.problem.empty()) RaiseError(status, "shosei_udr: " + roots.problem);
    return roots.roots;
}

// Runs the operation; a failure other than a refusal becomes an error of the statement.
template <typename Operation> int Answer(Firebird::ThrowStatusWrapper* status, Operation operation) {
    try {
        return operation(UsableRoots(status)) ? 1 : 0;
    } catch (const Firebird::FbException&) {
        throw;
    } catch (const std::exception& e) {
        RaiseError(status, std::string("shosei_udr: ") + e.what());
    } catch (...) {
        RaiseError(status, "shosei_udr: 不明なエラーです。");
    }
}

} // namespace

FB_UDR_BEGIN_PROCEDURE(fileoperation)
FB_UDR_MESSAGE(InMessage, (FB_INTL_VARCHAR(kModeChars * 4, kUtf8),
                           mode)(FB_INTL_VARCHAR(kPathChars * 4, kUtf8),
                                 path1)(FB_INTL_VARCHAR(kPathChars * 4, kUtf8), path2));
FB_UDR_MESSAGE(OutMessage, (FB_INTEGER, wbool));

FB_UDR_EXECUTE_PROCEDURE {
    const std::string mode = Text(in->mode, in->modeNull);
    const std::string path1 = Text(in->path1, in->path1Null);
    const std::string path2 = Text(in->path2, in->path2Null);
    out->wboolNull = FB_FALSE;
    out->wbool = Answer(status, [&](const std::vector<std::string>& roots) {
        return shosei::udr::RunFileOperation(roots, mode, path1, path2);
    });
}

FB_UDR_FETCH_PROCEDURE {
    return !std::exchange(fetched, true);
}

bool fetched = false;
FB_UDR_END_PROCEDURE

FB_UDR_BEGIN_PROCEDURE(directorytest)
FB_UDR_MESSAGE(InMessage,
               (FB_INTL_VARCHAR(kModeChars * 4, kUtf8), mode)(FB_INTL_VARCHAR(kPathChars * 4, kUtf8), path1));
FB_UDR_MESSAGE(OutMessage, (FB_INTEGER, wbool));

FB_UDR_EXECUTE_PROCEDURE {
    const std::string mode = Text(in->mode, in->modeNull);
    const std::string path1 = Text(in->path1, in->path1Null);
    out->wboolNull = FB_FALSE;
    out->wbool = Answer(status, [&](const std::vector<std::string>& roots) {
        return shosei::udr::RunDirectoryTest(roots, mode, path1);
    });
}

FB_UDR_FETCH_PROCEDURE {
    return !std::exchange(fetched, true);
}

bool fetched = false;
FB_UDR_END_PROCEDURE

// File names have no short form here: the name is answered as it came. It touches nothing.
FB_UDR_BEGIN_PROCEDURE(longtoshortfilename)
FB_UDR_MESSAGE(InMessage, (FB_INTL_VARCHAR(kPathChars * 4, kUtf8), longname));
FB_UDR_MESSAGE(OutMessage, (FB_INTL_VARCHAR(kPathChars * 4, kUtf8), shortname));

FB_UDR_EXECUTE_PROCEDURE {
    out->shortnameNull = in->longnameNull;
    out->shortname.length = in->longname.length;
    std::memcpy(out->shortname.str, in->longname.str, in->longname.length);
}

FB_UDR_FETCH_PROCEDURE {
    return !std::exchange(fetched, true);
}

bool fetched = false;
FB_UDR_END_PROCEDURE

FB_UDR_IMPLEMENT_ENTRY_POINT
