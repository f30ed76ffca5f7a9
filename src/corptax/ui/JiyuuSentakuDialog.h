#pragma once
// The small modal dialog in which the user picks, for one of the company's net-assets accounts or change
// reasons, the account or change reason of the tax form it stands for. It lists one of the two fixed
// form lists, preselects the current assignment and hands back the chosen name with its position in
// the list.
#include <QDialog>
#include <QStringList>
#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace shosei {

class TJiyuuSentakuDialog : public QDialog {
    Q_OBJECT
public:
    // The list kinds: the form's accounts or its change reasons.
    static constexpr const char* kKindKamoku = "Kamoku";
    static constexpr const char* kKindJiyuu = "Jiyuu";

    // `rowName`: the company's account or reason the choice is for (shown in the prompt as given).
    // `kind`: kKindKamoku or kKindJiyuu.
    TJiyuuSentakuDialog(QWidget* owner, const std::string& rowName, const std::string& kind);

    // Selects the entry whose caption is the text and scrolls it to the top of the list; an empty text,
    // or one that is not in the list, changes nothing.
    void SelectItem(const std::string& text);

    // The choice after the result OK: the entry's caption and its position in the form list.
    std::string SelectedText;
    int SelectedIndex = -1;

    const std::string& Kind() const { return kind_; }
    const std::string& KindLabel() const { return kindLabel_; }
    const std::string& RowName() const { return rowName_; }

    QLabel* Label1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // "確定", and a double click on the list: takes the selected entry, or asks whether to close without
    // one.
    void btnOKClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The position kept for a caption in the name-to-index lines; -1 when the caption has none or its
    // value is not a number.
    int IndexOfName(const QString& caption) const;

    std::string kind_;
    std::string kindLabel_;
    std::string rowName_;
    // One line "name=index" per entry, in list order.
    QStringList indexLines_;
};

} // namespace shosei
