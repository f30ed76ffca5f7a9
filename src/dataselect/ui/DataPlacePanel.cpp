#include "dataselect/ui/DataPlacePanel.h"

#include "core/QtText.h"
#include "dataselect/ui/DataPlaceBox.h"
#include "platform/AppSettings.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace shosei {

TDataPlacePanel::TDataPlacePanel(QWidget* owner) : QWidget(owner) {
    setObjectName("DataPlacePanel");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(Q("データの場所:"), this));
    combo_ = new QComboBox(this);
    combo_->setObjectName("cmbDataPlace");
    combo_->installEventFilter(this);
    layout->addWidget(combo_, 1);
    settings_ = new QPushButton(Q("設定"), this);
    settings_->setObjectName("btnDataPlace");
    // Out of the tab order until an entry is picked; a click still reaches it.
    settings_->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(settings_);
    box_ = new TDataPlaceBox(this);
    connect(combo_, qOverload<int>(&QComboBox::activated), this, [this](int index) { Pick(index); });
    connect(settings_, &QPushButton::clicked, this, [this] { OpenPlaceBox(); });
}

bool TDataPlacePanel::FillCombo() {
    const QSignalBlocker blocker(combo_);
    combo_->clear();
    const bool read = named_.ListPlaces(true);
    for (const TDataPlaceRec& place : named_.Items())
        combo_->addItem(Q(place.NAME), place.REC);
    return read;
}

void TDataPlacePanel::MakeCurrent(int rec) {
    // A place that is no longer named gives way to the standard place.
    if (named_.IndexOfRec(rec) < 0) rec = kStandardDataPlace;
    current_ = rec;
    currentPath_ = named_.IndexOfRec(rec) >= 0 ? named_.PathOfRec(rec) : AppSettings().systemFolder;
    const QSignalBlocker blocker(combo_);
    combo_->setCurrentIndex(named_.IndexOfRec(rec));
}

int TDataPlacePanel::Load(int storedPlace) {
    picking_ = false;
    settings_->setFocusPolicy(Qt::ClickFocus);
    // Places that could not be read are not gone: the stored place stays in use.
    if (FillCombo())
        MakeCurrent(storedPlace);
    else
        current_ = storedPlace;
    return current_;
}

void TDataPlacePanel::Pick(int index) {
    if (picking_ || named_.RecOfIndex(index) == current_) return;
    picking_ = true;
    settings_->setFocusPolicy(Qt::StrongFocus);
    emit pickingStarted();
}

void TDataPlacePanel::FinishPicking() {
    if (!picking_) return;
    picking_ = false;
    settings_->setFocusPolicy(Qt::ClickFocus);
    const int rec = named_.RecOfIndex(combo_->currentIndex());
    MakeCurrent(rec >= 0 ? rec : current_);
    emit placeChanged();
}

void TDataPlacePanel::OpenPlaceBox() {
    FinishPicking();
    if (box_->Show(current_) != 1) return; // closed by the close box: the drop-down stays as it was
    const int before = current_;
    if (!FillCombo()) return; // the places could not be read again: the current one stays
    MakeCurrent(before);
    if (current_ != before) emit placeChanged();
}

bool TDataPlacePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == combo_) {
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            FinishPicking();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (picking_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                FinishPicking();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace shosei
