#pragma once
// The file page ("page4"): the name of the intermediate file, typed or chosen in a save dialog. The
// page exists only while the wizard runs by itself; a calling application names the file.
#include <QWidget>
#include <string>

class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shosei {

class TFilePage : public QWidget {
    Q_OBJECT
public:
    explicit TFilePage(QWidget* parent = nullptr);

    void SetIntroduction(const QString& text);
    // The folder a name without a leading "/" lies in, and where the save dialog opens unless the
    // named file exists.
    void SetDocumentFolder(const std::string& folder) { documentFolder_ = folder; }
    std::string FileText() const;
    void SetFileText(const std::string& text);
    // The full path the name on the page leads to.
    std::string FilePath() const;
    // Leaving the page: refuses (with a warning) a name that can't be written, in the root of
    // `systemDrive`, or a file of the data set in `dataSetFolder` or of the installation.
    bool Check(const std::string& systemDrive, const std::string& dataSetFolder) const;

private:
    void BitBtn4aClick();

    std::string documentFolder_;
    QLabel* Label4a = nullptr;
    QGroupBox* GroupBox4a = nullptr;
    QLineEdit* Edit4a = nullptr;
    QPushButton* BitBtn4a = nullptr;
    QLabel* Label4b = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
};

} // namespace shosei
