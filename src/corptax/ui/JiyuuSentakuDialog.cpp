/*
 * Builds a fixed-size modal picker over one of two name lists, chosen by the kind, and returns the
 * chosen caption with its position in that list. The constructor lays out the prompt, a one-column
 * list and two buttons. It fills the list together with a parallel list of "name=index" lines.
 * SelectItem can preselect a caption before the dialog is shown. Confirming, by the button or by a
 * double click on the list's viewport, goes through btnOKClick. That method reads the selection,
 * looks its index up in those lines and accepts, or asks whether to close when nothing is
 * selected.
 */
#include "corptax/ui/JiyuuSentakuDialog.h"

#include "core/QtText.h"
#include "core/TextRoutines.h"
#include "corptax/Keisansyo.h"
#include "forms/Fonts.h"
#include "platform/MessageService.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <stdexcept>

namespace shosei {
namespace {

constexpr int kClientWidth = 367;
constexpr int kClientHeight = 340;

} // namespace

TJiyuuSentakuDialog::TJiyuuSentakuDialog(QWidget* owner, const std::string& rowName, const std::string& kind)
    : QDialog(owner), kind_(kind), rowName_(rowName) {
    const std::vector<std::string>* names = nullptr;
    std::string caption, prompt, column;
    // The kind is matched exactly against the two constants; any other text throws before any
    // child widget is created.
    if (kind == kKindKamoku) {
        kindLabel_ = "勘定科目";
        caption = "使用できる勘定科目";
        prompt = "[%s]欄に割り当てる勘定科目を選択してください。";
        column = "勘定科目";
        names = &HojinZeiKamokuList();
    } else if (kind == kKindJiyuu) {
        kindLabel_ = "変動事由";
        caption = "使用できる変動事由";
        prompt = "[%s]欄に割り当てる変動事由を選択してください。";
        column = "変動事由";
        names = &HojinZeiJiyuuList();
    } else {
        throw std::invalid_argument("TJiyuuSentakuDialog: unknown list kind " + kind);
    }

    setObjectName(QStringLiteral("JiyuuSentakuDialog"));
    // A dialog border: not sizable, no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(JapaneseUiFont(12));
    setWindowTitle(Q(caption));

    // Only the first "%s" of the prompt is replaced, by the row name exactly as given, so the name
    // appears between the square brackets.
    Label1 = new QLabel(Q(ReplaceFirst(prompt, "%s", rowName)), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(24, 16, kClientWidth - 24, 18);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(24, 40, 321, 245);
    ListView1->setFont(JapaneseFixedFont(12));
    ListView1->setColumnCount(1);
    ListView1->setHeaderLabels({Q(column)});
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionsMovable(false);
    ListView1->setColumnWidth(0, 300);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The chosen entry stays marked while the focus is on the buttons.
    QPalette palette = ListView1->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    ListView1->setPalette(palette);
    // The filter sits on the viewport rather than on the tree, because the viewport receives the
    // mouse events; eventFilter tests for this same object.
    ListView1->viewport()->installEventFilter(this);

    QList<QTreeWidgetItem*> items;
    for (size_t i = 0; i < names->size(); ++i) {
        items << new QTreeWidgetItem(QStringList{Q((*names)[i])});
        // Each kept index is the entry's position i in the source list, so SelectedIndex is the
        // position in the form list. For a name listed twice, IndexOfName stops at the first line
        // and gives the lower position.
        indexLines_ << Q((*names)[i]) + QLatin1Char('=') + QString::number(i);
    }
    ListView1->addTopLevelItems(items);

    btnOK = new QPushButton(QString::fromUtf8("確定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(162, 302, 77, 25);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    btnCancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(258, 302, 77, 25);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Shown, the dialog is centred on its owner's window (it is never moved before).
}

void TJiyuuSentakuDialog::SelectItem(const std::string& text) {
    // An empty text returns before the search, so it never selects a row.
    if (text.empty()) return;
    const QString caption = Q(text);
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        // Captions are compared whole and exactly; when two rows share a caption, the first row is
        // chosen.
        if (item->text(0) != caption) continue;
        ListView1->setCurrentItem(item);
        item->setSelected(true);
        ListView1->scrollToItem(item, QAbstractItemView::PositionAtTop);
        return;
    }
}

// Each line is split at its first '='; the part before it must equal the caption. For the line
// "X=3" and the caption "X" the result is 3; for "X=a" it is -1.
int TJiyuuSentakuDialog::IndexOfName(const QString& caption) const {
    for (const QString& line : indexLines_) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (line.left(equals) != caption) continue;
        bool number = false;
        const int index = line.mid(equals + 1).toInt(&number);
        return number ? index : -1;
    }
    return -1;
}

void TJiyuuSentakuDialog::btnOKClick() {
    // Both results are reset first, so a close without a choice leaves SelectedText empty and
    // SelectedIndex at -1.
    SelectedText.clear();
    SelectedIndex = -1;
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (!selected.isEmpty()) {
        // Only the first selected entry counts.
        QTreeWidgetItem* first = selected.first();
        // "First" means the lowest top-level row position, not the order in which selectedItems
        // lists the entries.
        for (QTreeWidgetItem* item : selected)
            if (ListView1->indexOfTopLevelItem(item) < ListView1->indexOfTopLevelItem(first)) first = item;
        SelectedText = first->text(0).toStdString();
        SelectedIndex = IndexOfName(first->text(0));
        accept();
        return;
    }
    const std::string question =
        kindLabel_ + "が選択されていません。" + "\r" + "画面を閉じてもよろしいですか？" + "\r";
    // Answering No keeps the dialog open for another try. Yes rejects it, and the caller then sees
    // a rejected result with empty results.
    if (MessageDlg(question, TMsgDlgType::Information, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}) == mrYes) reject();
}

bool TJiyuuSentakuDialog::eventFilter(QObject* watched, QEvent* event) {
    // A double click anywhere on the list confirms, as the OK button does.
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        btnOKClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace shosei
