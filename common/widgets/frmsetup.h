#pragma once
#include <QDialog>

class QGroupBox;
class QListWidget;
class QListWidgetItem;
class VGrid;

// Shows or hides the grid's columns as config.ini says: section setupKey,
// key "col" + the column's position, "1" shown (also when missing), "0" hidden.
void ApplyColumnSetup(const QString& setupKey, VGrid* grid);

// "项目显示设置": the user ticks the columns a list shows. Each click takes
// effect in the grid at once and is saved; there is no OK or Cancel.
class TfrmSetup : public QDialog {
    Q_OBJECT
public:
    TfrmSetup(const QString& setupKey, VGrid* setupGrid, QWidget* parent = nullptr);

    QString SetupKey;
    VGrid* SetupGrid;
    QGroupBox* GroupBox1;
    QListWidget* list;

    // Opens the window modally for the grid and frees it afterwards.
    static void Run(const QString& setupKey, VGrid* grid, QWidget* parent = nullptr);

public slots:
    void FormShow();
    void listClick();

protected:
    void showEvent(QShowEvent* e) override;
};
