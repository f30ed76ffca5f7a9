#pragma once
// The finish step shared by the wizard and the headless export: the assignments go to SsRendo.ini,
// the intermediate file is made, the link settings go back to the data set, and the outcome is told.
#include <functional>
#include <string>

namespace shosei {

class THojinZeiDataExport;

enum TFinishOutcome : int {
    foCreated = 1, // the file was made
    foNotice = 3,  // stopped with a notice; the user may correct the settings and finish again
    foFailed = 4,  // the file could not be made
};

// Writes the file through the export object: the XML writer, the SYSTEM, BASIC and DATA nodes, saved to
// the export's file name. An export error is shown (information for the codes the user can correct, error
// otherwise); other failures pass on. When the export refuses findings of its self-check, they are shown and
// nothing is saved (a notice: the user may correct and finish again).
TFinishOutcome MakeIntermediateFile(THojinZeiDataExport& exp,
                                    const std::function<void()>& stopAnimation = {});

struct TFinishHooks {
    std::function<void()> begin;         // show progress (wizard: progress dialog and hourglass)
    std::function<void()> stopAnimation; // an export error is about to be shown
    std::function<void()> end;           // hide progress, restore the cursor; runs whatever happened
    // Runs the work between begin and end (making the file, storing the link settings); empty: right
    // here. The wizard runs it on a worker thread, so that its window stays responsive meanwhile.
    std::function<void(const std::function<void()>& work)> run;
};

// The whole finish step with its messages. `calledByCaller`: another application started the wizard,
// so the success box is not shown unless it has more to tell (findings of the self-check, settings
// that could not be stored). Returns the outcome.
TFinishOutcome RunFinishStep(THojinZeiDataExport& exp, bool calledByCaller, const TFinishHooks& hooks = {});

} // namespace shosei
