#pragma once
// The wizard's first page ("page1"): what the wizard is about to do, between which two programs, and
// that the source program should not run meanwhile. The texts can't be selected or edited.
#include <QWidget>

class QFrame;
class QPlainTextEdit;

namespace shosei {

class TWelcomePage : public QWidget {
    Q_OBJECT
public:
    explicit TWelcomePage(QWidget* parent = nullptr);

    // The greeting for the link from `source` to `target`; a calling application links directly, a
    // wizard running by itself makes the intermediate file.
    void SetPrograms(const QString& source, const QString& target, bool startedByCaller);

private:
    QFrame* Panel1a = nullptr;
    QPlainTextEdit* Memo1a = nullptr;
    QPlainTextEdit* Memo1b = nullptr;
};

} // namespace shosei
