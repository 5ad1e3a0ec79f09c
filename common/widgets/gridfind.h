#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class VGrid;

// "查找": finds text in a grid's visible cells, from the current cell on.
class TfrmFind : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFind(VGrid* grid);

    QLineEdit* edtText;
    QCheckBox* chkColumn;
    QCheckBox* chkCase;
    QPushButton* btnFind;
    QPushButton* btnClose;

public slots:
    // Moves the grid's current cell to the next match; says so when there is none.
    bool btnFindClick();

private:
    VGrid* m_grid;
};
