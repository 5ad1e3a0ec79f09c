#include "sysadmin/forms/archivepage.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/widgets/dialogrow.h"

ArchivePage BuildArchivePage(QDialog* d, QStyle::StandardPixmap icon, const QString& note, const QString& listTitle,
                             const QString& pathTitle, const QString& okText)
{
    ArchivePage p{};
    auto* box = new QGroupBox(QStringLiteral("操作提示"), d);
    auto* picture = new QLabel(box);
    picture->setPixmap(d->style()->standardIcon(icon).pixmap(32, 32));
    p.lblNote = new QLabel(note, box);
    p.lblNote->setObjectName(QStringLiteral("lblNote"));
    auto* nl = new QHBoxLayout(box);
    nl->addWidget(picture);
    nl->addWidget(p.lblNote, 1);

    p.lstZt = new QListWidget(d);
    p.lstZt->setObjectName(QStringLiteral("lstZt"));
    p.lstZt->setMinimumSize(360, 180);
    p.edtDir = new QLineEdit(d);
    p.edtDir->setObjectName(QStringLiteral("edtDir"));
    // Chosen through the button only.
    p.edtDir->setReadOnly(true);
    p.btnDir = new QToolButton(d);
    p.btnDir->setObjectName(QStringLiteral("btnDir"));
    p.btnDir->setText(QStringLiteral("…"));

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(p.edtDir, 1);
    pathRow->addWidget(p.btnDir);
    auto* lay = new QVBoxLayout(d);
    lay->addWidget(box);
    lay->addWidget(new QLabel(listTitle, d));
    lay->addWidget(p.lstZt, 1);
    lay->addWidget(new QLabel(pathTitle, d));
    lay->addLayout(pathRow);
    lay->addLayout(OkCancelRow(d, p.btnOk, p.btnCancel, {okText}));
    return p;
}
