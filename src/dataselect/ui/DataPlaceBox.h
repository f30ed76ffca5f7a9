#pragma once
// "データの場所の設定": the dialog in which the data places of a server installation are named, given new
// names, removed and put in order. Every change is saved as it is made, so the only way out is "閉じる"
// (result 1) or the window's close box.
#include "dataselect/DataPlaceList.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QPushButton;
class QTableWidget;

namespace shosei {

class TDataPlaceBox : public QDialog {
    Q_OBJECT
public:
    explicit TDataPlaceBox(QWidget* owner = nullptr);

    // Asks for a place name: title, prompt, hint and the text to start with; nothing when cancelled.
    // The input box of the program by default; tests answer it themselves.
    using TNameAsker =
        std::function<std::optional<std::string>(const std::string& title, const std::string& prompt,
                                                 const std::string& hint, const std::string& text)>;
    void SetNameAsker(TNameAsker asker) { askName_ = std::move(asker); }

    // Lists all places and selects the row of place `currentRec`; Show then runs the dialog (modal).
    void Prepare(int currentRec);
    int Show(int currentRec);

    TDataPlaceList& List() { return list_; }
    QTableWidget* Grid() const { return grid_; }
    QPushButton* Button(const char* objectName) const;
    int CurrentIndex() const;
    void SelectIndex(int index);

    // The keys' actions on the focused row.
    void NewPlace();
    void RenamePlace();
    void RemovePlace();
    void MoveUp() { Move(-1); }
    void MoveDown() { Move(1); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillGrid();
    void UpdateButtons();
    void Move(int delta);
    void Reload(int index);

    TDataPlaceList list_;
    TNameAsker askName_;
    QTableWidget* grid_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QPushButton* renameButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* upButton_ = nullptr;
    QPushButton* downButton_ = nullptr;
};

// The grid's hint; in the OEM edition the folder named in it is the product's server folder.
std::string DataPlaceGridHint();

} // namespace shosei
