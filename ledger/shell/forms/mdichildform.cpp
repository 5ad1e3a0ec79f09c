#include "ledger/shell/forms/mdichildform.h"

#include <QAction>
#include <QLabel>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolBar>

MdiChildForm::MdiChildForm(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_DeleteOnClose); }

MdiChildForm::~MdiChildForm()
{
    // The main window took the tool bar into its tool area; it goes with this window.
    delete m_toolBar.data();
}

QToolBar* MdiChildForm::toolBar()
{
    if (!m_toolBar) {
        m_toolBar = new QToolBar;
        m_toolBar->setObjectName(objectName() + QStringLiteral("_ToolBar"));
        m_toolBar->setMovable(false);
        m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        m_toolBar->hide();
    }
    return m_toolBar;
}

void MdiChildForm::FormActivate()
{
    if (!MaximiseWhenActive)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && !sub->isMaximized())
        sub->showMaximized();
}

void MdiChildForm::FormDeactivate() {}

QAction* MdiChildForm::addToolAction(const char* name, const QString& text, int icon)
{
    auto* a = new QAction(style()->standardIcon(QStyle::StandardPixmap(icon)), text, this);
    a->setObjectName(QLatin1String(name));
    toolBar()->addAction(a);
    return a;
}

QLabel* TitlePanel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("pnlTitle"));
    QFont big = l->font();
    big.setBold(true);
    big.setUnderline(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    l->setFont(big);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

void CloseMdiChild(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

void SetTitleLine(QWidget* window, const QString& text)
{
    if (auto* l = window ? window->findChild<QLabel*>(QStringLiteral("lblTitle")) : nullptr)
        l->setText(text);
}
