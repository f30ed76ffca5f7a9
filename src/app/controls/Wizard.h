#pragma once
// The wizard's page control: a stack of named pages of which one is visible. It drives a Next and a Back
// button that the form supplies, asks the form before every forward move, tells it after the move, and
// switches the Next button's caption to the finish caption on the last page. Optional labels show a
// header and an information text per page.
#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QStringList>
#include <functional>

namespace shosei {

class TxWizard : public QStackedWidget {
    Q_OBJECT
public:
    explicit TxWizard(QWidget* parent = nullptr);

    // ---- Pages, identified by their object names ----
    // Appends a new empty page with the name.
    QWidget* AddPage(const QString& name);
    // Appends a page the form made itself and takes it over; the page's object name is its name.
    void AddPage(QWidget* page);
    // The first page with the name; nullptr when there is none.
    QWidget* Page(const QString& name) const;
    int PageIndexOf(const QString& name) const;
    // Removes and frees the page; false when there is no such page.
    bool RemovePage(const QString& name);
    QStringList PageNames() const;
    int PageCount() const { return count(); }
    int PageIndex() const { return currentIndex(); }
    void SetPageIndex(int index) { setCurrentIndex(index); }
    // Name of the current page; empty when there are no pages.
    QString ActivePage() const;
    void SetActivePage(const QString& name);

    // ---- Captions (the defaults apply while a caption is left empty) ----
    QString NextButtonCap() const;
    void SetNextButtonCap(const QString& caption) { nextButtonCap_ = caption; }
    QString NextButtonFinCap() const;
    void SetNextButtonFinCap(const QString& caption) { nextButtonFinCap_ = caption; }
    QString BackButtonCap() const;
    void SetBackButtonCap(const QString& caption) { backButtonCap_ = caption; }

    // ---- Buttons: assigning one takes over its click ----
    QAbstractButton* NextButton() const { return nextButton_; }
    // Captions the button with NextButtonFinCap when there is exactly one page, else NextButtonCap.
    void SetNextButton(QAbstractButton* button);
    QAbstractButton* BackButton() const { return backButton_; }
    // Hides the button and captions it with BackButtonCap.
    void SetBackButton(QAbstractButton* button);

    // ---- Header and information labels with one text per page index ----
    QLabel* LblHeader() const { return lblHeader_; }
    void SetLblHeader(QLabel* label);
    QLabel* LblInfo() const { return lblInfo_; }
    void SetLblInfo(QLabel* label);
    const QStringList& HeaderCaption() const { return headerCaption_; }
    void SetHeaderCaption(const QStringList& captions) { headerCaption_ = captions; }
    const QStringList& InfoCaption() const { return infoCaption_; }
    void SetInfoCaption(const QStringList& captions) { infoCaption_ = captions; }

    // ---- Events; the sender of the button events is the button that was clicked ----
    // Before a forward move; the final state passed is always false. Setting allowChange to false stops
    // the move.
    std::function<void(QObject* sender, bool finalState, bool& allowChange)> OnNextClicking;
    // After Next; finalState is true when Next was pressed on the last page (the page then stays).
    std::function<void(QObject* sender, bool finalState)> OnNextClick;
    // After Back.
    std::function<void(QObject* sender)> OnBackClick;
    // After every change of the current page (moves, SetPageIndex, removal of the current page); the
    // sender is the wizard.
    std::function<void(QObject* sender)> OnPageChanged;

    // What a click on the Next or Back button does.
    void NextClick(QObject* sender);
    void BackClick(QObject* sender);

private:
    void TakeOverClick(QAbstractButton* button, QMetaObject::Connection& connection, bool next);
    void ShowCaptionsFor(int index);

    QString nextButtonCap_;
    QString nextButtonFinCap_;
    QString backButtonCap_;
    QPointer<QAbstractButton> nextButton_;
    QPointer<QAbstractButton> backButton_;
    QMetaObject::Connection nextConnection_;
    QMetaObject::Connection backConnection_;
    QPointer<QLabel> lblHeader_;
    QPointer<QLabel> lblInfo_;
    QStringList headerCaption_;
    QStringList infoCaption_;
};

} // namespace shosei
