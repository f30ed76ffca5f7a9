/*
 * Implements the wizard's page stack. Pages are found by object name with a linear scan. The
 * form's Next and Back buttons have their clicks rerouted into NextClick and BackClick, and each
 * move updates the header and info labels and the Next caption. NextClick lets OnNextClicking veto
 * the move, then either advances or reports the final state through OnNextClick; BackClick steps
 * back and hides Back on the first page. OnPageChanged is driven by the stack's currentChanged
 * signal, so it reaches the form for every index change, not only for button moves.
 */
#include "app/controls/Wizard.h"

#include <QAbstractButton>
#include <QLabel>

namespace shosei {

TxWizard::TxWizard(QWidget* parent) : QStackedWidget(parent) {
    // currentChanged fires for every change of the current index (the setCurrentIndex calls in
    // NextClick and BackClick, SetPageIndex, removal of the current page). The handler is checked
    // on each call, so the form may assign it at any time.
    connect(this, &QStackedWidget::currentChanged, this, [this](int) {
        if (OnPageChanged) OnPageChanged(this);
    });
}

// ---- Pages ----

QWidget* TxWizard::AddPage(const QString& name) {
    // The wizard is the page's parent, so the page is freed together with the wizard or by
    // RemovePage.
    auto* page = new QWidget(this);
    page->setObjectName(name);
    addWidget(page);
    return page;
}

void TxWizard::AddPage(QWidget* page) {
    addWidget(page);
}

// The scan goes from index 0, so when names repeat, the lowest index wins; -1 when there is no
// match or no page.
int TxWizard::PageIndexOf(const QString& name) const {
    for (int i = 0; i < count(); ++i) {
        if (widget(i)->objectName() == name) return i;
    }
    return -1;
}

QWidget* TxWizard::Page(const QString& name) const {
    const int index = PageIndexOf(name);
    return index < 0 ? nullptr : widget(index);
}

bool TxWizard::RemovePage(const QString& name) {
    QWidget* page = Page(name);
    if (page == nullptr) return false;
    // removeWidget only takes the page out of the stack; the delete then frees it. If it was the
    // current page, the stack changes its current index and OnPageChanged follows.
    removeWidget(page);
    delete page;
    return true;
}

QStringList TxWizard::PageNames() const {
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names << widget(i)->objectName();
    return names;
}

QString TxWizard::ActivePage() const {
    QWidget* page = currentWidget();
    return page == nullptr ? QString() : page->objectName();
}

void TxWizard::SetActivePage(const QString& name) {
    const int index = PageIndexOf(name);
    if (index >= 0) setCurrentIndex(index);
}

// ---- Captions ----

QString TxWizard::NextButtonCap() const {
    // An empty member stands for "use the default", so setting an empty caption brings the default
    // back.
    return nextButtonCap_.isEmpty() ? QString::fromUtf8("次へ(&N) >") : nextButtonCap_;
}

QString TxWizard::NextButtonFinCap() const {
    return nextButtonFinCap_.isEmpty() ? QString::fromUtf8("完了(&F)") : nextButtonFinCap_;
}

QString TxWizard::BackButtonCap() const {
    return backButtonCap_.isEmpty() ? QString::fromUtf8("< 戻る(&B)") : backButtonCap_;
}

// ---- Buttons and labels ----

void TxWizard::TakeOverClick(QAbstractButton* button, QMetaObject::Connection& connection, bool next) {
    // Cuts the wizard's earlier connection for this role, so a button that is being replaced stops
    // driving the wizard.
    disconnect(connection);
    if (button == nullptr) return;
    // The wizard's handler replaces whatever the button did on a click before.
    QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
    // The button is captured so that the Next and Back events report it as their sender.
    connection = connect(button, &QAbstractButton::clicked, this, [this, button, next] {
        if (next)
            NextClick(button);
        else
            BackClick(button);
    });
}

void TxWizard::SetNextButton(QAbstractButton* button) {
    nextButton_ = button;
    TakeOverClick(button, nextConnection_, true);
    // With a single page the first Next already finishes, so the button starts with the finish
    // caption.
    if (button != nullptr) button->setText(count() == 1 ? NextButtonFinCap() : NextButtonCap());
}

void TxWizard::SetBackButton(QAbstractButton* button) {
    backButton_ = button;
    TakeOverClick(button, backConnection_, false);
    if (button != nullptr) {
        // Back starts hidden; NextClick shows it after the first forward move.
        button->setVisible(false);
        button->setText(BackButtonCap());
    }
}

void TxWizard::SetLblHeader(QLabel* label) {
    lblHeader_ = label;
    // Fills the label for the current page at once; with no pages the index is -1 and nothing is
    // shown.
    ShowCaptionsFor(currentIndex());
}

void TxWizard::SetLblInfo(QLabel* label) {
    lblInfo_ = label;
    ShowCaptionsFor(currentIndex());
}

// Captions are looked up by page index. A caption list shorter than the page count leaves the
// label's old text on the later pages.
void TxWizard::ShowCaptionsFor(int index) {
    if (index < 0) return;
    if (lblHeader_ && index < headerCaption_.size()) lblHeader_->setText(headerCaption_.at(index));
    if (lblInfo_ && index < infoCaption_.size()) lblInfo_->setText(infoCaption_.at(index));
}

// ---- Navigation ----

void TxWizard::NextClick(QObject* sender) {
    // A move is allowed unless the handler clears this flag; a veto skips OnNextClick as well.
    bool allow = true;
    if (OnNextClicking) OnNextClicking(sender, false, allow);
    if (!allow) return;

    // The form may have removed pages while it was asked; count on those that remain.
    const int pages = count();
    const int index = currentIndex();
    bool finalState = false;
    // Next does not move on the last page, or when there are zero or one pages. Example: with 3
    // pages at index 2, 2+1 >= 3, so finalState is true and the page stays.
    if (pages <= 1 || index + 1 >= pages) {
        finalState = true;
    } else {
        setCurrentIndex(index + 1);
        ShowCaptionsFor(index + 1);
        if (backButton_) backButton_->setVisible(true);
    }
    // Checked after the move, so stepping onto the last page switches the caption at once.
    if (nextButton_ && currentIndex() == count() - 1) nextButton_->setText(NextButtonFinCap());
    if (OnNextClick) OnNextClick(sender, finalState);
}

void TxWizard::BackClick(QObject* sender) {
    const int pages = count();
    const int index = currentIndex();
    // On the first page Back only hides itself and does not move.
    if (pages <= 1 || index <= 0) {
        if (backButton_) backButton_->setVisible(false);
    } else {
        setCurrentIndex(index - 1);
        ShowCaptionsFor(index - 1);
        // After a step back the current page is never the last one, so Next gets its normal
        // caption again.
        if (nextButton_) nextButton_->setText(NextButtonCap());
        if (currentIndex() == 0 && count() > 1 && backButton_) backButton_->setVisible(false);
    }
    // Raised whether or not a step back happened; Back has no veto event.
    if (OnBackClick) OnBackClick(sender);
}

} // namespace shosei
