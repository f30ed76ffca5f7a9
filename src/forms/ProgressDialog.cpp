/*
 * Implements the program-wide screen cursor, the spoke indicator, the progress window and the
 * object that controls it. TxAnimeProgressDialog keeps the settings and builds a new
 * TxProgressForm in each Show; Close, the destructor or the end of a modal run deletes it. Because
 * form_ is a QPointer, it reads null once the form is gone. With OnShow set, Show runs the form's
 * modal loop, the form posts onShown once it is up, and that callback ends the loop, so Show
 * returns only after OnShow has finished. Without OnShow the form is shown modelessly until Close.
 */
#include "forms/ProgressDialog.h"

#include "forms/Fonts.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cmath>
#include <exception>
#include <numbers>

namespace shosei {
namespace {

// Kept apart from Qt's override-cursor stack, so ScreenCursor still answers when no GUI
// application exists.
TScreenCursor& CursorState() {
    static TScreenCursor cursor = TScreenCursor::Default;
    return cursor;
}

bool HaveGui() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The program's texts break lines with "\r"; the label shows real line breaks.
QString DisplayText(QString text) {
    // "\r\n" is replaced first so a CR LF pair becomes one break: "a\r\nb" becomes "a\nb", not
    // "a\n\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Screen cursor
// ---------------------------------------------------------------------------------------------------

void SetScreenCursor(TScreenCursor cursor) {
    CursorState() = cursor;
    if (!HaveGui()) return;
    if (cursor == TScreenCursor::HourGlass) {
        // Changing the existing override instead of pushing another keeps Qt's stack at one entry,
        // however often the hourglass is set.
        if (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        // Pops every override, including any pushed elsewhere, so the default cursor is sure to
        // return.
        while (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::restoreOverrideCursor();
    }
}

TScreenCursor ScreenCursor() {
    return CursorState();
}

// ---------------------------------------------------------------------------------------------------
// Indicator
// ---------------------------------------------------------------------------------------------------

TxAnimeIndicator::TxAnimeIndicator(QWidget* parent) : QWidget(parent) {
    // The timer only triggers repaints. Which spoke is bright comes from the clock in Frame, so a
    // late or missed tick doesn't slow the animation.
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void TxAnimeIndicator::Start() {
    if (active_) return;
    clock_.start();
    active_ = true;
    timer_.start();
    update();
}

void TxAnimeIndicator::Stop() {
    if (!active_) return;
    // Frame is read while still active, so the stopped picture is the spoke shown at that moment
    // and a later Start continues from it.
    stoppedFrame_ = Frame();
    active_ = false;
    timer_.stop();
    update();
}

int TxAnimeIndicator::Frame() const {
    if (!active_) return stoppedFrame_;
    // For example, stoppedFrame_ 3 with 1000 ms elapsed gives 3 + 1000/80 = 15, and 15 % 12 = 3.
    return static_cast<int>((stoppedFrame_ + clock_.elapsed() / kFrameMs) % kSpokes);
}

void TxAnimeIndicator::paintEvent(QPaintEvent*) {
    ++paintCount_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double outer = side / 2.0 - 1.5;
    const double inner = outer * 0.45;
    const int head = Frame();
    QPen pen;
    pen.setWidthF(std::max(2.0, side / 11.0));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the head is navy; the ones behind it fade towards the background.
        const int behind = (head - i + kSpokes) % kSpokes;
        // For example, with head 5, spoke 3 is 2 behind and gets shade 80, coloured (80,80,110).
        // From 8 behind on, the shade stays at 200.
        const int shade = std::min(200, 40 + behind * 20);
        pen.setColor(behind == 0 ? QColor(0, 0, 128) : QColor(shade, shade, std::min(255, shade + 30)));
        painter.setPen(pen);
        // Spoke 0 points straight up, and since screen y grows downward, the index runs clockwise.
        const double angle = 2.0 * std::numbers::pi * i / kSpokes - std::numbers::pi / 2.0;
        const QPointF dir(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + dir * inner, centre + dir * outer);
    }
}

// ---------------------------------------------------------------------------------------------------
// Progress window
// ---------------------------------------------------------------------------------------------------

TxProgressForm::TxProgressForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TxProgressForm"));
    // A dialog border without border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    animate_ = new TxAnimeIndicator(this);
    animate_->setObjectName(QStringLiteral("Animate"));
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("InfoLabel"));
}

void TxProgressForm::RaiseClose() {
    // closeRaised_ makes onClose fire once per showing, even when a close passes through both
    // closeEvent and done. showEvent clears it for the next showing.
    if (closeRaised_) return;
    closeRaised_ = true;
    if (onClose) onClose();
}

void TxProgressForm::done(int result) {
    RaiseClose();
    QDialog::done(result);
}

void TxProgressForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    closeRaised_ = false;
    if (onShown) {
        // Runs once the window is up, from the modal loop.
        QTimer::singleShot(0, this, [this] {
            // It is moved out and cleared before the call, so it runs only once, and an onShown
            // set inside the call survives.
            auto shown = std::move(onShown);
            onShown = nullptr;
            if (shown) shown();
        });
    }
}

void TxProgressForm::closeEvent(QCloseEvent* event) {
    RaiseClose();
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------------
// Progress dialog
// ---------------------------------------------------------------------------------------------------

TxAnimeProgressDialog::TxAnimeProgressDialog(QObject* owner) : QObject(owner) {}

TxAnimeProgressDialog::~TxAnimeProgressDialog() {
    // During a modal run the form is left for Show, which deletes it after exec returns.
    if (form_ && !modalRunning_) delete form_.data();
}

void TxAnimeProgressDialog::SetCaption(const QString& caption) {
    caption_ = caption;
    if (form_) form_->setWindowTitle(caption_);
}

void TxAnimeProgressDialog::SetInfoLabel(const QString& text) {
    infoLabel_ = text;
    if (!form_) return;
    form_->Label()->setText(DisplayText(infoLabel_));
    // repaint paints at once, so the new text appears even while the GUI thread is blocked by work
    // and processes no events.
    form_->repaint();
    Wait(1);
}

bool TxAnimeProgressDialog::AnimeActive() const {
    return form_ && form_->Animate()->Active();
}

void TxAnimeProgressDialog::SetAnimeActive(bool active) {
    if (!form_) return;
    if (active)
        form_->Animate()->Start();
    else
        form_->Animate()->Stop();
}

void TxAnimeProgressDialog::Pause(bool active) {
    if (!form_) return;
    if (active)
        form_->Animate()->Start();
    else
        form_->Animate()->Stop();
    form_->repaint();
}

void TxAnimeProgressDialog::ProcessMessages() {
    // The indicator is repainted first, so its picture catches up with the clock even when
    // processEvents finds no timer tick due.
    if (form_ && form_->isVisible()) form_->Animate()->repaint();
    QCoreApplication::processEvents();
}

void TxAnimeProgressDialog::Wait(int ms) {
    QElapsedTimer clock;
    clock.start();
    // Sleeps without processing events, so the window changes only through the repaints made
    // before the call.
    while (clock.elapsed() < ms)
        QThread::msleep(1);
}

void TxAnimeProgressDialog::CentreOnScreen() {
    QScreen* screen = parentHandle_ ? parentHandle_->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    form_->move(area.left() + (area.width() - form_->width()) / 2,
                area.top() + (area.height() - form_->height()) / 2);
}

void TxAnimeProgressDialog::PlaceOverParent(QWidget* parent) {
    const QRect rect = parent->frameGeometry();
    // An empty frame gives nothing to centre over, so the window is centred on the screen and kept
    // on top instead.
    if (rect.isEmpty()) {
        CentreOnScreen();
        form_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        return;
    }
    form_->move(rect.left() + (rect.width() - form_->width()) / 2,
                rect.top() + (rect.height() - form_->height()) / 2);
}

void TxAnimeProgressDialog::Show(QWidget* parentForm) {
    // A window still open from an earlier Show is closed first, which also re-enables its parent.
    if (form_) Close();
    canceled_ = false;

    // 1. The parent window.
    if (parentForm != nullptr) parentHandle_ = parentForm->window();
    // When parentForm is null, the ParentHandle kept from an earlier Show or SetParentHandle is
    // used.
    QWidget* parent = parentHandle_.data();

    // 2. The window, tied to the parent window and in the parent form's font. It is no child of the
    // parent, so that disabling the parent leaves it usable.
    form_ = new TxProgressForm(nullptr);
    form_->setFont(parentForm != nullptr ? parentForm->window()->font() : JapaneseUiFont(kDesignFontPixels));
    const auto tieToParent = [this, parent] {
        if (parent == nullptr) return;
        // winId creates the native window, so windowHandle is not null when the transient parent
        // is set.
        form_->winId();
        if (QWindow* owner = parent->window()->windowHandle())
            form_->windowHandle()->setTransientParent(owner);
    };

    // 3. Sizes are designed for the design font and scale with the window's font.
    const int q = QFontInfo(form_->font()).pixelSize();
    const int p = kDesignFontPixels;
    // Rounds to nearest. With a 16 px font, scaled(380) = (380*16 + 6)/13 = 6086/13 = 468.
    const auto scaled = [q, p](int v) { return (v * q + p / 2) / p; };

    // 4. The window.
    form_->setWindowTitle(caption_);
    form_->setFixedSize(scaled(380), scaled(100));
    CentreOnScreen();
    form_->onClose = [this] {
        if (OnClose) OnClose(this);
    };

    // 5. The animation. A file name that names no file is cleared; the built-in indicator stands for a
    // clip, a file and no animation alike, so that the window always shows that work is under way.
    if (!aviFile_.isEmpty() && !QFileInfo(aviFile_).isFile()) aviFile_.clear();
    TxAnimeIndicator* animate = form_->Animate();
    animate->setGeometry(scaled(20), scaled(16), scaled(32), scaled(32));

    // 6. The information line, one text line high.
    QLabel* label = form_->Label();
    label->setText(DisplayText(infoLabel_));
    const int lineHeight = QFontMetrics(form_->font()).height();
    if (labelPosition_ == xlpRight)
        label->setGeometry(scaled(60), scaled(24), scaled(300), lineHeight);
    else
        label->setGeometry(scaled(20), scaled(52), scaled(300), lineHeight);

    // 7. The Cancel button, or the line moved to the middle.
    if (cancelBtnShow_) {
        auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), form_);
        cancel->setObjectName(QStringLiteral("CancelButton"));
        cancel->setGeometry(scaled(152), scaled(67), scaled(76), scaled(23));
        // Only sets the flag, which the work reads through Canceled. Work that blocks the GUI
        // thread must call ProcessMessages for the click to arrive.
        connect(cancel, &QPushButton::clicked, this, [this] { canceled_ = true; });
        form_->cancelButton_ = cancel;
    } else {
        // For example, when the font is 13 px, the height of 100 gives half 50, so the line moves
        // to y 42 on the right or y 70 below.
        const int half = form_->height() / 2;
        label->move(label->x(), labelPosition_ == xlpRight ? half - scaled(8) : half + scaled(20));
    }

    // 8. The animation runs.
    animate->Start();

    // 9. Modal: the window calls OnShow as soon as it is up and then closes itself.
    if (OnShow) {
        // The exception is caught inside the modal loop and rethrown only after the form is
        // deleted, so it never unwinds through exec.
        std::exception_ptr failure;
        form_->onShown = [this, &failure] {
            try {
                OnShow(this);
            } catch (...) {
                failure = std::current_exception();
            }
            // The check skips done when OnShow has already closed or freed the window.
            if (form_ && form_->isVisible()) form_->done(mrOk);
        };
        tieToParent();
        // modalRunning_ tells Close and the destructor to leave deleting the form to this
        // function.
        modalRunning_ = true;
        form_->exec();
        modalRunning_ = false;
        delete form_.data();
        if (failure) std::rethrow_exception(failure);
    } else if (parent != nullptr) {
        // 10. Over the parent window, which is disabled meanwhile.
        PlaceOverParent(parent);
        tieToParent();
        // Close enables it again through parentHandle_.
        parent->setEnabled(false);
        form_->show();
    } else {
        form_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        form_->show();
    }

    // 11. Let the window paint itself.
    QCoreApplication::processEvents();
    if (form_) form_->repaint();
    // After a modal run form_ is null here, so the repaint is skipped and the 50 ms wait only
    // delays the return.
    Wait(50);
}

void TxAnimeProgressDialog::Close() {
    // The parent is enabled before the form check, so this happens even when no window is open.
    if (parentHandle_) parentHandle_->setEnabled(true);
    if (!form_) return;
    if (modalRunning_) {
        // Show frees the window when its modal loop has ended.
        if (form_->isVisible()) form_->done(mrCancel);
        return;
    }
    delete form_.data();
}

} // namespace shosei
