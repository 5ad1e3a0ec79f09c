#pragma once
#include <QDialog>

class QTextBrowser;

// The short guide shipped with the program, in a window of its own that can
// stay open beside the work.
class TfrmHelp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget* parent = nullptr);
    QTextBrowser* Browser;
};
