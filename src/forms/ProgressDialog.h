#pragma once
// The animated progress dialog: a small window with an animation, an information line and optionally a
// Cancel button, shown while long work runs. The animation is a built-in indicator (Qt cannot play the
// system's AVI clips); it is drawn and moves whether or not an animation file is named or exists, and the
// file name keeps its rule (a file that doesn't exist is cleared).
//
// Work that runs on a worker thread (RunInBackground) leaves the GUI thread's event loop running, so the
// window repaints and the indicator moves by itself. Work that blocks the GUI thread lets the window
// repaint only at every change of InfoLabel and whenever it calls ProcessMessages(); the indicator's
// picture follows the clock, so each repaint shows the animation where it should be by now.
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QLabel;
class QPushButton;

namespace shosei {

// ---------------------------------------------------------------------------------------------------
// Screen cursor
// ---------------------------------------------------------------------------------------------------

// The program's screen cursor: one setting for every window of the program, such as the hourglass
// shown while long work runs. Setting the default cursor removes the override entirely.
enum class TScreenCursor { Default, HourGlass };
void SetScreenCursor(TScreenCursor cursor);
TScreenCursor ScreenCursor();

// ---------------------------------------------------------------------------------------------------
// Progress dialog
// ---------------------------------------------------------------------------------------------------

// Where the information line stands: right of the animation, or below it.
enum TxLabelPosition { xlpRight, xlpBottom };

// The system's animation clips.
enum TCommonAVI {
    aviNone,
    aviFindFolder,
    aviFindFile,
    aviFindComputer,
    aviCopyFiles,
    aviCopyFile,
    aviRecycleFile,
    aviEmptyRecycle,
    aviDeleteFile
};

// The animation control: a ring of spokes whose bright spoke walks around while it runs.
class TxAnimeIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpokes = 12;
    static constexpr int kFrameMs = 80;

    explicit TxAnimeIndicator(QWidget* parent = nullptr);

    void Start();
    void Stop();
    bool Active() const { return active_; }
    // The picture shown: the spoke that is brightest (0..kSpokes-1).
    int Frame() const;
    // How many times the indicator has been painted.
    int PaintCount() const { return paintCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool active_ = false;
    int stoppedFrame_ = 0;
    int paintCount_ = 0;
    QElapsedTimer clock_;
    QTimer timer_;
};

// The progress window, built by every Show and freed by Close.
class TxProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TxProgressForm(QWidget* owner);

    TxAnimeIndicator* Animate() const { return animate_; }
    QLabel* Label() const { return label_; }
    QPushButton* CancelButton() const { return cancelButton_; } // nullptr without Cancel button

    std::function<void()> onClose; // the window closes
    std::function<void()> onShown; // posted after a modal show

    void done(int result) override;

private:
    friend class TxAnimeProgressDialog;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void RaiseClose();

    TxAnimeIndicator* animate_ = nullptr;
    QLabel* label_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool closeRaised_ = false;
};

class TxAnimeProgressDialog : public QObject {
    Q_OBJECT
public:
    explicit TxAnimeProgressDialog(QObject* owner = nullptr);
    ~TxAnimeProgressDialog() override;

    // The progress window while it exists.
    TxProgressForm* Handle() const { return form_; }
    // The window the progress window is tied to (and disables while it shows); set by Show.
    QWidget* ParentHandle() const { return parentHandle_; }
    void SetParentHandle(QWidget* window) { parentHandle_ = window; }

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QString InfoLabel() const { return infoLabel_; }
    // Updates an open window, repaints it and waits 1 ms.
    void SetInfoLabel(const QString& text);
    TxLabelPosition LabelPosition() const { return labelPosition_; }
    void SetLabelPosition(TxLabelPosition position) { labelPosition_ = position; }
    TCommonAVI CommonAVI() const { return commonAvi_; }
    void SetCommonAVI(TCommonAVI clip) { commonAvi_ = clip; }
    // A file that doesn't exist is cleared when the window is built.
    QString AviFile() const { return aviFile_; }
    void SetAviFile(const QString& fileName) { aviFile_ = fileName; }
    // Whether the animation of the open window runs; false when no window is open.
    bool AnimeActive() const;
    void SetAnimeActive(bool active);
    bool CancelBtnShow() const { return cancelBtnShow_; }
    void SetCancelBtnShow(bool show) { cancelBtnShow_ = show; }
    // Set by the Cancel button; cleared by Show.
    bool Canceled() const { return canceled_; }

    // When set, Show runs the window modally and calls it once the window is up; the window then closes
    // by itself. An exception thrown by it comes out of Show after the window has gone.
    std::function<void(QObject* sender)> OnShow;
    // Raised when the progress window closes (not when Close frees it).
    std::function<void(QObject* sender)> OnClose;

    // Builds and shows the progress window, tied to the parent form (or to the kept ParentHandle).
    void Show(QWidget* parentForm = nullptr);
    // Re-enables the parent window, frees the progress window.
    void Close();
    // Runs or stops the animation of an open window that has one, then repaints the window.
    void Pause(bool active);
    // For long work: repaints the window with the animation brought up to date and processes pending
    // events (a Cancel click among them).
    void ProcessMessages();

    // Sleeps in 1 ms steps until the clock has advanced by `ms` milliseconds.
    static void Wait(int ms);
    // Pixel height of the font the window's sizes are designed for.
    static constexpr int kDesignFontPixels = 13;

private:
    void PlaceOverParent(QWidget* parent);
    void CentreOnScreen();

    QPointer<TxProgressForm> form_;
    QPointer<QWidget> parentHandle_;
    QString caption_;
    QString infoLabel_;
    TxLabelPosition labelPosition_ = xlpRight;
    TCommonAVI commonAvi_ = aviNone;
    QString aviFile_;
    bool cancelBtnShow_ = true;
    bool canceled_ = false;
    bool modalRunning_ = false;
};

} // namespace shosei
