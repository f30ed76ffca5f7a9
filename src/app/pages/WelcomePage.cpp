/*
 * The wizard's first page: a disabled frame holding two borderless memos, whose text SetPrograms
 * fills with the source and target program names. The frame is disabled only after both memos have
 * copied their Active colours into the Disabled group. Their text therefore keeps its normal look
 * while the frame takes no input.
 */
#include "app/pages/WelcomePage.h"

#include "app/pages/PageWidgets.h"

#include <QFrame>
#include <QPlainTextEdit>

namespace shosei {

TWelcomePage::TWelcomePage(QWidget* parent) : QWidget(parent) {
    setObjectName("page1");
    Panel1a = new QFrame(this);
    Panel1a->setObjectName("Panel1a");
    Panel1a->setGeometry(16, 16, 641, 353);
    Memo1a = MakeMemo(Panel1a, "Memo1a", QRect(16, 16, 609, 48), false);
    UseFaceBackground(Memo1a);
    Memo1b = MakeMemo(Panel1a, "Memo1b", QRect(16, 80, 609, 257), false);
    KeepEnabledColours(Memo1a);
    KeepEnabledColours(Memo1b);
    Panel1a->setEnabled(false);
}

void TWelcomePage::SetPrograms(const QString& source, const QString& target, bool startedByCaller) {
    Memo1a->clear();
    if (startedByCaller)
        SetLines(Memo1a, {Q("『%1』から『%2』へデータの連動をおこないます。").arg(source, target)});
    else
        SetLines(Memo1a, {Q("『%1』から『%2』へデータを連動させるための").arg(source, target),
                          Q("中間ファイルを作成します。")});

    Memo1b->clear();
    SetLines(Memo1b, {Q("『%1』が起動している場合は終了してください。").arg(source), QString(), QString(),
                      QString(), QString(), QString(), Q("作成を始めるには[次へ]をクリックしてください。")});
}

} // namespace shosei
