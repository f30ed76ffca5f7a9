#pragma once
// The summary page ("page5"), the last one: the conditions the file will be made with, the key figures
// of that file and its self-check, and the finish step started from it.
#include "corptax/FinishStep.h"

#include <QWidget>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace shosei {

class THojinZeiDataExport;
class TxAnimeProgressDialog;

class TSummaryPage : public QWidget {
    Q_OBJECT
public:
    explicit TSummaryPage(QWidget* parent = nullptr);

    void ShowSummary(const std::vector<std::string>& lines);
    // The key figures of the file about to be made and its self-check, put under the summary whenever
    // the page is shown (after the last assignments were made); shown again, they replace the block of
    // the last time.
    void ShowStatementReview(THojinZeiDataExport& exp);
    // The finish step behind the progress window; the window decides what its outcome means.
    TFinishOutcome RunFinish(THojinZeiDataExport& exp, bool startedByCaller, TxAnimeProgressDialog& progress);

private:
    QPlainTextEdit* Memo5a = nullptr;
    QPlainTextEdit* Memo5b = nullptr;
};

} // namespace shosei
