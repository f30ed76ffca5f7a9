#pragma once
// The place chooser of the data selection dialog in the server kinds: "データの場所:", a drop-down of the
// named data places in display order, and "設定", which opens the data place dialog. Picking an entry
// only marks it; the place changes when the drop-down is left, so that stepping through the entries with
// the keys does not read the list again at every step.
#include "dataselect/DataPlaceList.h"

#include <QWidget>

#include <string>

class QComboBox;
class QPushButton;

namespace shosei {

class TDataPlaceBox;

class TDataPlacePanel : public QWidget {
    Q_OBJECT
public:
    explicit TDataPlacePanel(QWidget* owner);

    // Fills the drop-down and makes `storedPlace` current, or the standard place when it is no longer
    // named (when the places can't be read, the stored place stays current). Returns the current place.
    int Load(int storedPlace);
    int CurrentPlace() const { return current_; }
    // The current place's folder: the parent of the data folders added to it.
    const std::string& CurrentPath() const { return currentPath_; }
    bool Picking() const { return picking_; }

    // The user picks entry `index` of the drop-down (as the keys and the list of the drop-down do).
    void Pick(int index);
    // The drop-down is left: a picked place becomes current.
    void FinishPicking();
    // "設定": the data place dialog on the current place.
    void OpenPlaceBox();

    QComboBox* Combo() const { return combo_; }
    QPushButton* SettingsButton() const { return settings_; }
    TDataPlaceBox* PlaceBox() const { return box_; }

signals:
    // An entry other than the current place was picked: the list must not be used until it is left.
    void pickingStarted();
    // The current place changed or its pick ended: the list is read again for it.
    void placeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False when the places could not be read (the drop-down is then empty).
    bool FillCombo();
    void MakeCurrent(int rec);

    TDataPlaceList named_;
    TDataPlaceBox* box_ = nullptr;
    QComboBox* combo_ = nullptr;
    QPushButton* settings_ = nullptr;
    int current_ = kStandardDataPlace;
    std::string currentPath_;
    bool picking_ = false;
};

} // namespace shosei
