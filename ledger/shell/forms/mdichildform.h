#pragma once
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolBar;

// A list, book or report window living in the main window's MDI area. Its
// tool bar is shown in the main window's tool area while the window is
// active and hidden when another window becomes active.
class MdiChildForm : public QWidget {
    Q_OBJECT
public:
    explicit MdiChildForm(QWidget* parent = nullptr);
    ~MdiChildForm() override;

    // The window's own tool bar (created on first use); the main window docks it.
    QToolBar* toolBar();
    bool hasToolBar() const { return !m_toolBar.isNull(); }

    // List and report windows fill the MDI area when active; basic-data
    // windows keep their own size and turn this off.
    bool MaximiseWhenActive = true;

    // Called by the main window when the window becomes active or stops being active.
    virtual void FormActivate();
    virtual void FormDeactivate();

protected:
    // A button of the window's tool bar with a standard icon (a QStyle::StandardPixmap).
    QAction* addToolAction(const char* name, const QString& text, int icon);

private:
    QPointer<QToolBar> m_toolBar;
};

// The large underlined title over a list or book, "pnlTitle".
QLabel* TitlePanel(const QString& text, QWidget* parent);

// Closes an MDI window the way its frame's close button does (its sub-window
// goes with it); a window shown on its own just closes.
void CloseMdiChild(QWidget* window);

// Puts a selection dialog's title text into the window's title line
// (the label "lblTitle"); windows without one are left alone.
void SetTitleLine(QWidget* window, const QString& text);
