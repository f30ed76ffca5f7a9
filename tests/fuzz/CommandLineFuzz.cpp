// The two command lines: the wizard's caller argument and the options of "rendo export" / "rendo check".
#include "FuzzTargets.h"

#include "app/CommandLine.h"
#include "tools/ExportCommand.h"

namespace shosei::fuzz {
namespace {

// The whole input is parsed as a caller argument, and any input the parser accepts must end in a
// non-blank file name and read back the same once rebuilt as comma-joined decimal fields with the
// file name last.
void CheckCallerArgument(const std::string& argument) {
    const auto args = ParseCallerArgument(argument);
    // Rejected input ends the check here, because only accepted results carry rules.
    if (!args) return;
    Require(args->fileName.find_first_not_of(' ') != std::string::npos,
            "caller argument without a file name");
    Require(argument.ends_with(args->fileName), "file name is not the end of the argument");
    // Written out again, the fields give the same argument back.
    const std::string rewritten = std::to_string(args->callerWnd) + "," + std::to_string(args->callerMsg) +
                                  "," + std::to_string(args->callerParam) + "," + args->fileName;
    const auto again = ParseCallerArgument(rewritten);
    Require(again && again->callerWnd == args->callerWnd && again->callerMsg == args->callerMsg &&
                again->callerParam == args->callerParam && again->fileName == args->fileName,
            "caller argument does not read back: " + rewritten);
}

// Rebuilds an argument list from parsed options: the folder first, then each set option as its
// flag and value. --param is always written because param is not optional, while an unset from, to
// or tax, an empty out or operator and a false strict are left out.
std::vector<std::string> OptionArgs(const rendo::TExportOptions& o) {
    std::vector<std::string> args{o.folder};
    if (!o.out.empty()) args.insert(args.end(), {"--out", o.out});
    if (o.from) args.insert(args.end(), {"--from", std::to_string(*o.from)});
    if (o.to) args.insert(args.end(), {"--to", std::to_string(*o.to)});
    if (o.tax) args.insert(args.end(), {"--tax", std::to_string(*o.tax)});
    args.insert(args.end(), {"--param", std::to_string(o.param)});
    if (!o.operatorCode.empty()) args.insert(args.end(), {"--operator", o.operatorCode});
    if (o.strict) args.push_back("--strict");
    return args;
}

// Options the parser accepts must keep the ranges checked here (from and to in 0..15, tax 0 or 1,
// out required unless checking) and must give equal options when their rebuilt argument list is
// parsed again.
void CheckExportOptions(const std::vector<std::string>& args, rendo::TExportAction action) {
    const auto o = rendo::ParseExportOptions(args, action);
    if (!o) return;
    Require(!o->folder.empty() && o->folder[0] != '-', "data folder missing or an option");
    Require(action == rendo::TExportAction::Check || !o->out.empty(), "export without --out");
    Require(!o->from || (*o->from >= 0 && *o->from <= 15), "--from out of range");
    Require(!o->to || (*o->to >= 0 && *o->to <= 15), "--to out of range");
    Require(!o->tax || *o->tax == 0 || *o->tax == 1, "--tax out of range");
    const auto again = rendo::ParseExportOptions(OptionArgs(*o), action);
    Require(again && again->folder == o->folder && again->out == o->out && again->from == o->from &&
                again->to == o->to && again->tax == o->tax && again->param == o->param &&
                again->operatorCode == o->operatorCode && again->strict == o->strict &&
                again->command == o->command,
            "export options do not read back");
}

} // namespace

// The input is one caller argument, and also the argument list of rendo export with 0xFF between
// arguments.
void FuzzCommandLine(std::string_view input) {
    // The same input feeds both parsers: whole as a caller argument, then split at 0xFF bytes into
    // an option list that is read once for export and once for check.
    CheckCallerArgument(std::string(input));
    const auto args = SplitFields(input);
    CheckExportOptions(args, rendo::TExportAction::Write);
    CheckExportOptions(args, rendo::TExportAction::Check);
}

} // namespace shosei::fuzz
