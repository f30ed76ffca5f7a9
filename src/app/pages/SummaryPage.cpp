/*
 * The wizard's last page: a fixed heading memo above a scrolling memo. ShowSummary replaces the
 * scrolling memo's text, and ShowStatementReview reads that text back and appends its review block
 * under it, so the summary has to be set first. RunFinish runs the finish step with four hooks.
 * They show the progress dialog and an hourglass, run the work through RunInBackground, call the
 * dialog's Pause(false) on the GUI thread, and close the dialog again.
 */
#include "app/pages/SummaryPage.h"

#include "app/pages/PageWidgets.h"
#include "corptax/HojinZeiDataExport.h"
#include "corptax/StatementReview.h"
#include "forms/BackgroundWork.h"
#include "forms/Fonts.h"
#include "forms/ProgressDialog.h"
#include "platform/AppSettings.h"
#include "platform/Paths.h"

#include <QPlainTextEdit>

namespace shosei {
namespace {

// Caption and info label the progress dialog shows while the finish step runs.
const char* const kFinishCaption = "連動データの作成中";
const char* const kFinishInfo = "連動データの作成中です…";

} // namespace

TSummaryPage::TSummaryPage(QWidget* parent) : QWidget(parent) {
    setObjectName("page5");
    Memo5a = MakeMemo(this, "Memo5a", QRect(24, 16, 625, 40), false);
    UseFaceBackground(Memo5a);
    Memo5a->setFocusPolicy(Qt::NoFocus);
    SetLines(Memo5a, {Q("以上で設定が完了しました。"),
                      Q("内容を確認し、よろしければ[完了]をクリックしてください。")});

    Memo5b = MakeMemo(this, "Memo5b", QRect(24, 64, 625, 305), true);
    Memo5b->setFont(JapaneseFixedFont(12));
    Memo5b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The findings of the statements' check can be wider than the box: they wrap instead of being cut.
    Memo5b->setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void TSummaryPage::ShowSummary(const std::vector<std::string>& lines) {
    Memo5b->clear();
    QStringList shown;
    for (const std::string& line : lines)
        shown << Q(line);
    SetLines(Memo5b, shown);
}

void TSummaryPage::ShowStatementReview(THojinZeiDataExport& exp) {
    const QString heading = Q("【決算書の確認】");
    QStringList lines = Memo5b->toPlainText().split(QLatin1Char('\n'));
    // Shown again (back and forth between the pages): the block of the last time is replaced.
    if (const qsizetype at = lines.indexOf(heading); at > 0) lines = lines.mid(0, at - 1);
    // The blank line added here is the one that the cut at at - 1 above removes along with the old
    // block, so showing the page again leaves a single blank line before the heading.
    lines << QString() << heading;
    std::vector<std::string> review;
    // A std::exception from the review is turned into a one-line message below, so the default
    // cursor comes back after it.
    SetScreenCursor(TScreenCursor::HourGlass);
    try {
        review = ReviewLines(ReviewExport(exp), "  ");
    } catch (const std::exception& e) {
        const std::string message = e.what();
        // Only the message text before the first carriage return is shown; without one, find gives
        // npos and the whole message stays.
        review = {"集計できませんでした: " + message.substr(0, message.find('\r'))};
    }
    SetScreenCursor(TScreenCursor::Default);
    for (const std::string& line : review)
        lines << Q(" " + line);
    SetLines(Memo5b, lines);
}

TFinishOutcome TSummaryPage::RunFinish(THojinZeiDataExport& exp, bool startedByCaller,
                                       TxAnimeProgressDialog& progress) {
    // The dialog is shown over the top-level window, and that window is activated again at the end
    // if it is still visible.
    QWidget* owner = window();
    TFinishHooks hooks;
    hooks.begin = [owner, &progress] {
        progress.SetCaption(Q(kFinishCaption));
        progress.SetInfoLabel(Q(kFinishInfo));
        progress.SetAviFile(Q(JoinPath(AppSettings().programFolder, "progress.avi")));
        progress.SetCancelBtnShow(false);
        progress.Show(owner);
        SetScreenCursor(TScreenCursor::HourGlass);
    };
    // The file is made on a worker thread; the animation is stopped on the GUI thread.
    hooks.run = [&progress](const std::function<void()>& work) { RunInBackground(work, &progress); };
    hooks.stopAnimation = [&progress] { RunOnGuiThread([&progress] { progress.Pause(false); }); };
    hooks.end = [owner, &progress] {
        progress.Close();
        SetScreenCursor(TScreenCursor::Default);
        if (owner->isVisible()) owner->activateWindow();
    };
    return RunFinishStep(exp, startedByCaller, hooks);
}

} // namespace shosei
