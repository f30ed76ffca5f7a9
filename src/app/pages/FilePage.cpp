#include "app/pages/FilePage.h"

#include "app/pages/FileName.h"
#include "app/pages/PageWidgets.h"
#include "platform/MessageService.h"
#include "platform/ProtectedFiles.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace shosei {
namespace {

const char* const kSaveDialogTitle = "中間ﾌｧｲﾙの指定";
const char* const kSaveDialogFilter = "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*";

// The name filters of the save dialog from a filter text "description|patterns|description|patterns".
// Each pair becomes "description (patterns)"; the dialog hides that last part and shows the description
// as it stands. Matching ignores letter case, as the file names of the intermediate files do; "*.*"
// means every file, also one without an extension.
QStringList NameFiltersOf(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

QFileDialog* NewSaveDialog(QWidget* owner) {
    auto* dialog = new QFileDialog(owner);
    dialog->setObjectName("SaveDialog1");
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The file is replaced without asking, as the intermediate file always is.
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
                       QFileDialog::HideNameFilterDetails);
    return dialog;
}

} // namespace

TFilePage::TFilePage(QWidget* parent) : QWidget(parent) {
    setObjectName("page4");
    Label4a = MakeLabel(this, "Label4a", QString(), 24, 24, 625);

    GroupBox4a = new QGroupBox(Q("中間ﾌｧｲﾙ"), this);
    GroupBox4a->setObjectName("GroupBox4a");
    GroupBox4a->setGeometry(24, 56, 625, 68);
    Edit4a = new QLineEdit(GroupBox4a);
    Edit4a->setObjectName("Edit4a");
    Edit4a->setGeometry(16, 28, 513, 24);
    BitBtn4a = new QPushButton(Q("参照"), GroupBox4a);
    BitBtn4a->setObjectName("BitBtn4a");
    BitBtn4a->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    BitBtn4a->setGeometry(537, 27, 72, 26);
    BitBtn4a->setFocusPolicy(Qt::ClickFocus); // not reached with Tab
    connect(BitBtn4a, &QPushButton::clicked, this, [this] { BitBtn4aClick(); });

    Label4b = MakeLabel(this, "Label4b",
                        Q("中間ファイル名が正しく指定されているか確認し、[次へ]をクリックしてください。"), 24,
                        340, 625);
}

void TFilePage::SetIntroduction(const QString& text) {
    Label4a->setText(text);
}

std::string TFilePage::FileText() const {
    return Edit4a->text().toStdString();
}

void TFilePage::SetFileText(const std::string& text) {
    Edit4a->setText(Q(text));
}

std::string TFilePage::FilePath() const {
    return IntermediateFilePath(FileText(), documentFolder_);
}

bool TFilePage::Check(const std::string& systemDrive, const std::string& dataSetFolder) const {
    const std::string problem = FileNameProblem(FileText(), documentFolder_, systemDrive);
    if (!problem.empty()) {
        MessageDlg(problem, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return false;
    }
    return !RefuseProtectedTarget(FilePath(), dataSetFolder);
}

void TFilePage::BitBtn4aClick() {
    // A fresh dialog each time: nothing of an earlier choice is offered again unless the file exists.
    delete SaveDialog1;
    SaveDialog1 = NewSaveDialog(window());
    SaveDialog1->setWindowTitle(Q(kSaveDialogTitle));
    SaveDialog1->setDirectory(Q(documentFolder_));
    SaveDialog1->setNameFilters(NameFiltersOf(Q(kSaveDialogFilter)));
    SaveDialog1->setDefaultSuffix(QStringLiteral("xml"));
    const QString current = Edit4a->text();
    if (!current.isEmpty() && QFileInfo(current).isFile()) SaveDialog1->selectFile(current);
    if (SaveDialog1->exec() != QDialog::Accepted) return;
    const QStringList chosen = SaveDialog1->selectedFiles();
    if (!chosen.isEmpty()) Edit4a->setText(chosen.first());
}

} // namespace shosei
